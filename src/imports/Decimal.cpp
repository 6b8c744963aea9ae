/*
 * Exact decimal arithmetic on an __int128 mantissa scaled by a power of ten. The value is mantissa
 * / 10^escala, so 12.5 is mantissa 125 with escala 2. Parsing, multiplication and
 * DividirPotencia10 cap the scale at kEscalaMaxima by rounding half to even. Addition, subtraction
 * and comparison first bring both values to the larger scale.
 */
#include "imports/Decimal.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>


namespace tabrivo {

namespace {

// More places than any amount needs; beyond it a mantissa could overflow.
constexpr int kEscalaMaxima = 30;

__int128 Potencia10(int n) {
  __int128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

}  // namespace

std::optional<Decimal> Decimal::DeTexto(const QString& texto) {
  // Groups: 1 sign, 2 integer digits, 3 fraction digits after a point or comma, 4 exponent.
  static const QRegularExpression kNumero(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?(?:[eE]([+-]?\\d+))?$"));
  const QRegularExpressionMatch m = kNumero.match(texto.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QString inteira = m.captured(2), fraccao = m.captured(3);
  if (inteira.isEmpty() && fraccao.isEmpty()) return std::nullopt;
  // At most 36 digits, so the mantissa stays within the roughly 38 decimal digits of __int128.
  if (inteira.size() + fraccao.size() > 36) return std::nullopt;
  __int128 mantissa = 0;
  for (QChar c : inteira + fraccao) mantissa = mantissa * 10 + (c.unicode() - '0');
  if (m.captured(1) == QLatin1String("-")) mantissa = -mantissa;
  int escala = static_cast<int>(fraccao.size());
  if (!m.captured(4).isEmpty()) {
    const int expoente = m.captured(4).toInt();
    // A positive exponent lowers the scale. "1,25e1" is mantissa 125 with escala 2-1=1, so 12.5.
    // "3e2" gives escala -2, which becomes mantissa 300 with escala 0.
    escala -= expoente;
    if (escala < 0) {
      if (escala < -20) return std::nullopt;
      mantissa *= Potencia10(-escala);
      escala = 0;
    }
    if (escala > kEscalaMaxima) return Decimal(mantissa, escala).Arredondar(kEscalaMaxima);
  }
  return Decimal(mantissa, escala);
}

std::optional<Decimal> Decimal::DeVariant(const QVariant& valor) {
  if (valor.isNull() || !valor.isValid()) return std::nullopt;
  if (valor.metaType() == QMetaType::fromType<Decimal>()) return valor.value<Decimal>();
  switch (valor.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
      return Inteiro(valor.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
      // Unsigned values go through toULongLong, so amounts above the qint64 maximum stay positive.
      return Decimal(static_cast<__int128>(valor.toULongLong()), 0);
    case QMetaType::Bool:
      return Inteiro(valor.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
      // The shortest text that reads back as the same double: the number that was meant.
      return DeTexto(QString::number(valor.toDouble(), 'g', QLocale::FloatingPointShortest));
    default:
      return DeTexto(valor.toString());
  }
}

Decimal Decimal::ComEscala(int escala) const {
  if (escala <= escala_) return *this;
  return Decimal(mantissa_ * Potencia10(escala - escala_), escala);
}

Decimal Decimal::operator+(const Decimal& outro) const {
  const int e = std::max(escala_, outro.escala_);
  return Decimal(ComEscala(e).mantissa_ + outro.ComEscala(e).mantissa_, e);
}

Decimal Decimal::operator-(const Decimal& outro) const {
  const int e = std::max(escala_, outro.escala_);
  return Decimal(ComEscala(e).mantissa_ - outro.ComEscala(e).mantissa_, e);
}

Decimal Decimal::operator*(const Decimal& outro) const {
  Decimal r(mantissa_ * outro.mantissa_, escala_ + outro.escala_);
  return r.escala_ > kEscalaMaxima ? r.Arredondar(kEscalaMaxima) : r;
}

Decimal Decimal::DividirPotencia10(int casas) const {
  Decimal r(mantissa_, escala_ + casas);
  return r.escala_ > kEscalaMaxima ? r.Arredondar(kEscalaMaxima) : r;
}

// A worked case: 2.5 (125? no, 25 with escala 1) to 0 places gives q=2 and resto 5, so dobro
// equals divisor 10 and even q stays 2. 3.5 becomes 4. For -2.6, resto is -6, so dobro is 12 and q
// goes from -2 to -3.
Decimal Decimal::Arredondar(int casas) const {
  if (escala_ <= casas) return *this;
  const __int128 divisor = Potencia10(escala_ - casas);
  __int128 q = mantissa_ / divisor;
  __int128 resto = mantissa_ % divisor;
  const bool negativo = resto < 0;
  if (negativo) resto = -resto;
  const __int128 dobro = resto * 2;
  if (dobro > divisor || (dobro == divisor && (q % 2 != 0))) q += negativo ? -1 : 1;
  return Decimal(q, casas);
}

// Equality is by value, not by scale: 1.50 and 1.5 both compare at mantissa 150, escala 2.
bool Decimal::operator==(const Decimal& outro) const {
  const int e = std::max(escala_, outro.escala_);
  return ComEscala(e).mantissa_ == outro.ComEscala(e).mantissa_;
}

QString Decimal::Texto() const {
  __int128 m = mantissa_ < 0 ? -mantissa_ : mantissa_;
  QString digitos;
  do {
    digitos.prepend(QChar(static_cast<char16_t>(u'0' + static_cast<int>(m % 10))));
    m /= 10;
  } while (m != 0);
  if (escala_ > 0) {
    // Pads with zeros so at least one integer digit is left. Mantissa 5 with escala 3 becomes
    // "0005", giving "0.005".
    if (digitos.size() <= escala_) digitos = QString(escala_ - digitos.size() + 1, QLatin1Char('0')) + digitos;
    QString fraccao = digitos.right(escala_);
    digitos.chop(escala_);
    while (fraccao.endsWith(QLatin1Char('0'))) fraccao.chop(1);
    if (!fraccao.isEmpty()) digitos += QLatin1Char('.') + fraccao;
  }
  if (mantissa_ < 0) digitos.prepend(QLatin1Char('-'));
  return digitos;
}

}  // namespace tabrivo
