#pragma once
// Resource ids: dialogs, strings, the icon, and the controls of each dialog.

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_VELMORA_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDD_CONFIG = 129;

// System command of the About entry.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Main window.
constexpr int IDC_SETTINGS = 1000;
constexpr int IDC_HELP_BUTTON = 1034;
constexpr int IDC_DIRECTION = 1036;
constexpr int IDC_RESULTS = 1094;
constexpr int IDC_GUIDED_TEST = 1095;

// One channel row's controls; rows 0 … 9 are the left ear's bands, 10 … 19 the right ear's.
struct ChannelControlIds {
    int nSlider;
    int nAutoButton;
    int nManualButton;
};

constexpr int CHANNEL_COUNT = 20;
constexpr int BAND_COUNT = 10;

inline constexpr ChannelControlIds CHANNEL_CONTROL_IDS[CHANNEL_COUNT] = {
    {1008, 1002, 1005}, {1009, 1006, 1007}, {1012, 1010, 1011}, {1015, 1013, 1014},
    {1018, 1016, 1017}, {1021, 1019, 1020}, {1024, 1022, 1023}, {1027, 1025, 1026},
    {1030, 1028, 1029}, {1033, 1031, 1032},
    {1066, 1064, 1065}, {1069, 1067, 1068}, {1072, 1070, 1071}, {1075, 1073, 1074},
    {1078, 1076, 1077}, {1081, 1079, 1080}, {1084, 1082, 1083}, {1087, 1085, 1086},
    {1090, 1088, 1089}, {1093, 1091, 1092},
};

inline constexpr int BAND_FREQUENCIES[BAND_COUNT] = {125,  250,  500,  1000,  2000,
                                                     3000, 4000, 8000, 12000, 16000};

// Settings dialog.
constexpr int IDC_SAMPLE_RATE = 1007;
constexpr int IDC_INTERVAL_EDIT = 1008;
constexpr int IDC_INTERVAL_SPIN = 1009;
constexpr int IDC_SETTINGS_NOTE = 1096;
constexpr int IDC_INTERVAL_NOTE = 1097;
