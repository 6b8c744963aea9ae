#include "foundation/modEncriptacao.h"

#include <cmath>

#include "foundation/Windows1252.h"

namespace tabrivo {

namespace {

// Part of the file format shared with the product: a five-digit multiplier, so that
// 255 times it still fits in eight digits.
constexpr qint64 kMultiplicador = 58213;

// Rounding of the original runtime: halves go to the even neighbour.
qint64 ArredondarParaPar(double x) { return static_cast<qint64>(std::nearbyint(x)); }

bool GrupoNumerico(const QString& grupo, double& valor) {
  const QString t = grupo.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  valor = t.toDouble(&ok);
  return ok && std::isfinite(valor);
}

}  // namespace

QString Encriptar(const QString& texto) {
  QString r;
  r.reserve(texto.size() * 8);
  for (QChar c : texto) {
    const qint64 v = static_cast<qint64>(CodigoWindows1252(c)) * kMultiplicador;
    r += QStringLiteral("%1").arg(v, 8, 10, QLatin1Char('0'));
  }
  return r;
}

QString Desencriptar(const QString& texto) {
  // std::nearbyint rounds halves to even under the default rounding mode.
  const qint64 grupos = ArredondarParaPar(texto.size() / 8.0);
  QString r;
  for (qint64 i = 0; i < grupos; ++i) {
    const QString grupo = texto.mid(i * 8, 8);
    double valor = 0;
    if (!GrupoNumerico(grupo, valor)) return QString();
    const qint64 codigo = ArredondarParaPar(valor / static_cast<double>(kMultiplicador));
    if (codigo < 0 || codigo > 255) return QString();
    r.append(CaracterWindows1252(static_cast<int>(codigo)));
  }
  return r;
}

bool DesencriptarIntegro(const QString& texto, QString& plano) {
  if (texto.isEmpty() || texto.size() % 8 != 0) return false;
  QString r;
  r.reserve(texto.size() / 8);
  for (qsizetype i = 0; i < texto.size(); i += 8) {
    qint64 valor = 0;
    for (qsizetype j = i; j < i + 8; ++j) {
      const char16_t c = texto[j].unicode();
      if (c < u'0' || c > u'9') return false;
      valor = valor * 10 + (c - u'0');
    }
    if (valor % kMultiplicador != 0 || valor / kMultiplicador > 255) return false;
    r.append(CaracterWindows1252(static_cast<int>(valor / kMultiplicador)));
  }
  plano = r;
  return true;
}

}  // namespace tabrivo
