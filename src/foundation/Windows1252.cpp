/*
 * Converts between Qt's UTF-16 text and single Windows-1252 bytes: 0x00–0x7F and 0xA0–0xFF map
 * straight to the same code points, and only 0x80–0x9F go through kAlto, which is searched
 * linearly when encoding.
 */
#include "foundation/Windows1252.h"

#include <array>

namespace tabrivo {

namespace {

// 0x80 to 0x9F; the five holes of the code page keep their control codes.
constexpr std::array<char16_t, 32> kAlto = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

int CodigoWindows1252(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < static_cast<int>(kAlto.size()); ++i)
    if (kAlto[i] == u) return 0x80 + i;
  // Any other character, a lone surrogate half included, becomes '?', so a '?' result cannot tell
  // a real question mark from a lost character.
  return '?';
}

QChar CaracterWindows1252(int codigo) {
  if (codigo >= 0x80 && codigo <= 0x9F) return QChar(kAlto[codigo - 0x80]);
  // DeWindows1252 passes unsigned bytes (0–255), so the mask matters only for other callers.
  return QChar(static_cast<char16_t>(codigo & 0xFF));
}

QByteArray ParaWindows1252(const QString& texto) {
  QByteArray r(texto.size(), Qt::Uninitialized);
  char* d = r.data();
  for (QChar c : texto) *d++ = static_cast<char>(CodigoWindows1252(c));
  return r;
}

QString DeWindows1252(const QByteArray& bytes) {
  QString r;
  r.reserve(bytes.size());
  for (char b : bytes) r.append(CaracterWindows1252(static_cast<unsigned char>(b)));
  return r;
}

QString ForaDeWindows1252(const QString& texto) {
  QString r;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    QString c(texto[i]);
    // A character beyond the first 65,536 is two code units: it stays whole.
    if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) c += texto[++i];
    // A real '?' counts as fitting even though it encodes as '?'; a surrogate pair never fits. For
    // example, "a€ĉĉ" yields "ĉ".
    const bool cabe = c.size() == 1 && (c[0] == QLatin1Char('?') || CodigoWindows1252(c[0]) != '?');
    if (!cabe && !r.contains(c)) r += c;
  }
  return r;
}

}  // namespace tabrivo
