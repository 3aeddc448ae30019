#pragma once
// Qt names each glyph of a PDF font, in the font's ToUnicode map, by the lowest
// code point that maps to it. Noto CJK draws a Kangxi radical and its kanji
// with one glyph, so 力 is named ⼒ (U+2F12): text copied from the report, or
// searched in it, is then wrong. This renames those glyphs after their kanji,
// and the middle dot "・", which shares its glyph with U+2027, after U+30FB.
#include <QByteArray>

// Returns the PDF with every radical named in its ToUnicode ranges replaced by
// the kanji it stands for. Each name keeps its length, so every offset in the
// file stays valid.
QByteArray WithKanjiForRadicals(QByteArray pdf);
