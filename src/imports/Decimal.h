#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace tabrivo {

// An exact decimal number: an integer mantissa and a count of decimal places. Amounts read
// from an outside source are held and computed in it, never through binary floating point
// or regional text.
class Decimal {
 public:
  Decimal() = default;
  static Decimal Inteiro(qint64 valor) { return Decimal(valor, 0); }

  // "12.5", "-0,125", " 1234 " (a decimal comma is taken as a point; blanks around are
  // ignored); nothing when the text is no number.
  static std::optional<Decimal> DeTexto(const QString& texto);
  // A value read from a database or given by a caller: integers, exact decimal texts (what
  // a driver delivers for DECIMAL columns), a Decimal, and binary floating point through its
  // shortest exact text ("0.1", not 0.1000000000000000055...). Nothing for Null or no number.
  static std::optional<Decimal> DeVariant(const QVariant& valor);

  Decimal operator+(const Decimal& outro) const;
  Decimal operator-(const Decimal& outro) const;
  Decimal operator*(const Decimal& outro) const;
  // Divided by 10^casas, exactly.
  Decimal DividirPotencia10(int casas) const;
  // Rounded to casas decimal places, a value exactly halfway going to the even last digit.
  Decimal Arredondar(int casas) const;

  bool operator==(const Decimal& outro) const;
  bool Zero() const { return mantissa_ == 0; }

  // Plain text with a point and no exponent; trailing zeros of the fraction removed.
  QString Texto() const;

 private:
  Decimal(__int128 mantissa, int escala) : mantissa_(mantissa), escala_(escala) {}
  Decimal ComEscala(int escala) const;

  __int128 mantissa_ = 0;
  int escala_ = 0;
};

}  // namespace tabrivo

Q_DECLARE_METATYPE(tabrivo::Decimal)
