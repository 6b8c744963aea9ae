/*
 * Turns one column value into the form written to the product database: as a literal of a
 * statement text (toSQL) or as the value bound to a placeholder (ValorLigado). Both switch on the
 * type code and share the helpers. TextoValor gives text free of regional marks, DataHora reads
 * dates from typed values or from text, and Verdadeiro decides booleans. For codes 2, 5, 6 and 8
 * the bound value is the same text as the literal, without the quotes.
 */
#include "imports/clsCampo.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "imports/Decimal.h"

namespace tabrivo {

namespace {

// The value as plain text: numbers without regional marks, exact decimals in full.
QString TextoValor(const QVariant& v) {
  // Decimal is tested first, by meta type, so an exact decimal is written from its own text and
  // never through double.
  if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().Texto();
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      // Shortest form that reads back as the same double, always with a point: 0.1 stays 0.1, and
      // 1e20 keeps its exponent.
      return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
      return v.toString();
  }
}

QDateTime DataHora(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QDate:
      return v.toDate().startOfDay();
    case QMetaType::QDateTime:
      return v.toDateTime();
    case QMetaType::QTime:
      return QDateTime(QDate(1899, 12, 30), v.toTime());
    default: {
      const QString t = v.toString().trimmed();
      // Text is tried as an ISO date-time, then as date and time separated by a space, then as a
      // date alone at midnight. Anything else gives an invalid date-time.
      QDateTime r = QDateTime::fromString(t, Qt::ISODate);
      if (!r.isValid()) r = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      if (!r.isValid()) r = QDate::fromString(t, Qt::ISODate).startOfDay();
      return r;
    }
  }
}

// The date, date-time or time text of codes 5, 6 and 8; a value that is no date stays as
// its text.
QString TextoData(const QVariant& v, const QString& formato) {
  if (v.metaType().id() == QMetaType::QTime) return v.toTime().toString(formato);
  const QDateTime d = DataHora(v);
  // A text that is no date, such as "n/d", is written as it stands rather than as an empty date.
  return d.isValid() ? d.toString(formato) : TextoValor(v);
}

bool Verdadeiro(const QVariant& v) {
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  // A number is true only when it equals 1 or -1, so 0, 2 and 0.5 are all false.
  if (const auto d = Decimal::DeVariant(v)) return *d == Decimal::Inteiro(1) || *d == Decimal::Inteiro(-1);
  // Any other value is true only when its trimmed text is "true" in any letter case; "yes" or
  // "1.0" as text are false.
  return v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

const QString kData = QStringLiteral("yyyy-MM-dd");
const QString kDataHora = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kHora = QStringLiteral("HH:mm:ss");

}  // namespace

void clsCampo::SetValor(const QString& nomeCampo, const QVariant& novoValor, qint32 codigoTipo) {
  campo = nomeCampo;
  valor = novoValor;
  tipo = codigoTipo;
}

QString clsCampo::toSQL() const {
  if (valor.isNull()) return QStringLiteral("null");
  switch (tipo) {
    case 1:
      return TextoValor(valor).trimmed();
    case 2:
      // A comma becomes a point, so the text "12,5" is written 12.5.
      return TextoValor(valor).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    case 3:
    case 4: {
      QString t = TextoValor(valor);
      // Example: a\b'c becomes 'a\\b''c'.
      t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
      t.replace(QLatin1Char('\''), QStringLiteral("''"));
      return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    case 5:
      return QLatin1Char('\'') + TextoData(valor, kData) + QLatin1Char('\'');
    case 6:
      return QLatin1Char('\'') + TextoData(valor, kDataHora) + QLatin1Char('\'');
    case 7:
      // Example: true, the text "TRUE" or the number -1 all give 1.
      return Verdadeiro(valor) ? QStringLiteral("1") : QStringLiteral("0");
    case 8:
      return QLatin1Char('\'') + TextoData(valor, kHora) + QLatin1Char('\'');
    default:
      return QString();
  }
}

QVariant clsCampo::ValorLigado() const {
  if (valor.isNull()) return QVariant();
  switch (tipo) {
    case 1:
      switch (valor.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
          // Integer types are bound as numbers; any other value, such as a Decimal or a double, is
          // bound as its trimmed text.
          return valor.toLongLong();
        default:
          return TextoValor(valor).trimmed();
      }
    case 2:
      return TextoValor(valor).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    case 3:
    case 4:
      return TextoValor(valor);
    case 5:
      return TextoData(valor, kData);
    case 6:
      return TextoData(valor, kDataHora);
    case 7:
      return Verdadeiro(valor) ? 1 : 0;
    case 8:
      return TextoData(valor, kHora);
    default:
      // An unknown code binds the value untouched, whereas toSQL gives the empty text for it.
      return valor;
  }
}

}  // namespace tabrivo
