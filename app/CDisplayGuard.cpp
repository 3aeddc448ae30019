#include "CDisplayGuard.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string file;
    std::string function;
    std::string category;
    int nLine;
    QString strText;
};

QtMessageHandler g_previousHandler = nullptr;
std::vector<HeldMessage> g_held;

} // namespace

CDisplayGuard::CDisplayGuard()
{
    g_held.clear();
    g_previousHandler = qInstallMessageHandler(&CDisplayGuard::Handle);
}

CDisplayGuard::~CDisplayGuard()
{
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& held : g_held) {
        const QMessageLogContext context(held.file.c_str(), held.nLine, held.function.c_str(),
                                         held.category.c_str());
        qt_message_output(held.type, context, held.strText);
    }
    g_held.clear();
}

const char* CDisplayGuard::NoDisplayMessage()
{
    return "velmora: 画面（ディスプレイ）に接続できないため起動できません / cannot open a display\n";
}

void CDisplayGuard::Handle(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
{
    if (type != QtFatalMsg) {
        g_held.push_back({type, context.file != nullptr ? context.file : "",
                          context.function != nullptr ? context.function : "",
                          context.category != nullptr ? context.category : "", context.line, strMessage});
        return;
    }
    // Half-built window system objects must not be torn down: leave at once.
    std::fputs(NoDisplayMessage(), stderr);
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
}
