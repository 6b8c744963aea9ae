/*
 * Writes a query result as an XML rowset: a root element declaring four namespaces, an inline
 * schema with one attribute type per column, and a data element holding one empty row element per
 * row, whose attributes are the row's non-null values. Tipo maps each column's MySQL type to a
 * datatype, its sizes and the way its values are written, and NomesAtributos chooses unique
 * attribute names. EscreverXmlRecordset streams the rows, checking for progress and cancel as it
 * goes. GravarXmlRecordset either replaces an existing file atomically or creates a new one only,
 * and it abandons or removes what was written on any failure.
 */
#include "query/XmlRecordset.h"

#include <mysql.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"

namespace tabrivo {

namespace {

const QString kS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kZ = QStringLiteral("#RowsetSchema");

// The maxLength declared for long columns, whatever their real size: the largest signed 32-bit
// value.
constexpr qulonglong kLongo = 2147483647;
constexpr qsizetype kLinhasPorProgresso = 10000;

enum class Valor { Texto, Booleano, DataHora, Hex };

// How a column is declared and how its values are written.
struct TipoXml {
  const char* tipo;
  qulonglong maxLength;
  // precision and scale are written only when they are not negative.
  int precision = -1;
  int scale = -1;
  // fixa and longa add the fixedlength and long flags; dbtype, when set, is written as rs:dbtype.
  bool fixa = false;
  bool longa = false;
  const char* dbtype = nullptr;
  // Chooses how ValorXml turns the raw bytes into text.
  Valor valor = Valor::Texto;
};

bool TipoLongo(int tipo) {
  return tipo == MYSQL_TYPE_TINY_BLOB || tipo == MYSQL_TYPE_MEDIUM_BLOB || tipo == MYSQL_TYPE_LONG_BLOB ||
         tipo == MYSQL_TYPE_BLOB || tipo == MYSQL_TYPE_JSON || tipo == MYSQL_TYPE_GEOMETRY;
}

TipoXml Tipo(const ColunaResultado& c) {
  const bool u = c.SemSinal();
  switch (c.tipo) {
    case MYSQL_TYPE_TINY:
      // A TINYINT of display length 1 is declared and written as a boolean; any other width is
      // declared as a one-byte integer.
      if (c.comprimento == 1) return {"boolean", 2, -1, -1, true, false, nullptr, Valor::Booleano};
      return {u ? "ui1" : "i1", 1, 3, -1, true};
    case MYSQL_TYPE_SHORT:
      return {u ? "ui2" : "i2", 2, 5, -1, true};
    case MYSQL_TYPE_YEAR:
      return {"i2", 2, 5, -1, true};
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
      return {u ? "ui4" : "int", 4, 10, -1, true};
    case MYSQL_TYPE_LONGLONG:
      return {u ? "ui8" : "i8", 8, u ? 20 : 19, -1, true};
    case MYSQL_TYPE_FLOAT:
      return {"r4", 4, 7, -1, true};
    case MYSQL_TYPE_DOUBLE:
      return {"float", 8, 15, -1, true};
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
      // A signed column with comprimento 12 and decimais 2 has extra 2 (sign and point), giving
      // precision 10 and scale 2; a length not above extra gives precision 1.
      const qulonglong extra = (c.decimais > 0 ? 1 : 0) + (u ? 0 : 1);
      const int digitos = static_cast<int>(c.comprimento > extra ? c.comprimento - extra : 1);
      return {"number", 19, digitos, static_cast<int>(c.decimais), true, false, "numeric"};
    }
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: {
      // A fraction of 1 to 6 digits widens the precision beyond the 19 characters of date and
      // time: decimais 3 gives 19 + 4 = 23. Any other decimais gives no fraction.
      const int fraccao = c.decimais > 0 && c.decimais <= 6 ? static_cast<int>(c.decimais) : 0;
      return {"dateTime",     16, 19 + (fraccao ? fraccao + 1 : 0), fraccao, true, false, "timestamp",
              Valor::DataHora};
    }
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return {"date", 6, -1, -1, true};
    case MYSQL_TYPE_TIME:
      return {"time", 6, -1, -1, true};
    case MYSQL_TYPE_BIT:
      if (c.comprimento == 1) return {"boolean", 2, -1, -1, true, false, nullptr, Valor::Booleano};
      // comprimento counts bits here, so a 10-bit column is declared as 2 bytes.
      return {"bin.hex", (c.comprimento + 7) / 8, -1, -1, true, false, nullptr, Valor::Hex};
    default:
      break;
  }
  if (c.Binario()) {
    if (TipoLongo(c.tipo)) return {"bin.hex", kLongo, -1, -1, false, true, nullptr, Valor::Hex};
    // A binary column that is not long is fixed length only when its type is MYSQL_TYPE_STRING.
    return {"bin.hex", c.comprimento, -1, -1, c.tipo == MYSQL_TYPE_STRING, false, nullptr, Valor::Hex};
  }
  if (TipoLongo(c.tipo)) return {"string", kLongo, -1, -1, false, true};
  // ENUM and SET columns also arrive with the MYSQL_TYPE_STRING type; their flags keep them from
  // being declared fixed.
  const bool fixa = c.tipo == MYSQL_TYPE_STRING && !(c.flags & (ENUM_FLAG | SET_FLAG));
  // The str dbtype is written only for a character set with one byte per character.
  return {
      "string", c.ComprimentoCaracteres(), -1, -1, fixa, false, c.bytesPorCaracter == 1 ? "str" : nullptr};
}

// A name that can stand as an attribute of z:row as it is.
bool NomeXmlValido(const QString& nome) {
  // Empty names, and names beginning with xml in any case, are refused; a refused name takes the
  // c<ordinal> form.
  if (nome.isEmpty() || nome.startsWith(QLatin1String("xml"), Qt::CaseInsensitive)) return false;
  for (qsizetype i = 0; i < nome.size(); ++i) {
    const QChar c = nome.at(i);
    const bool inicial = c.isLetter() || c == QLatin1Char('_');
    const bool seguinte = inicial || c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                          c.category() == QChar::Mark_NonSpacing ||
                          c.category() == QChar::Mark_SpacingCombining;
    // The first character must be a letter or an underscore; later ones may also be digits, dots,
    // hyphens or combining marks, so a name with a space or a colon fails.
    if (i == 0 ? !inicial : !seguinte) return false;
  }
  return true;
}

// The attribute names of the columns: the column's own name when it is a valid XML name
// not used before, otherwise c<ordinal> (counted from 0), made unique.
QStringList NomesAtributos(const QList<ColunaResultado>& colunas) {
  QStringList nomes;
  QSet<QString> usados;
  for (qsizetype i = 0; i < colunas.size(); ++i) {
    QString nome = colunas.at(i).nome;
    // Columns c1 and x y give c1 and then c1_, because the fallback for index 1 is already taken;
    // a repeated name also falls back.
    if (!NomeXmlValido(nome) || usados.contains(nome)) {
      nome = QStringLiteral("c%1").arg(i);
      while (usados.contains(nome)) nome += QLatin1Char('_');
    }
    usados.insert(nome);
    nomes << nome;
  }
  return nomes;
}

// Characters that XML 1.0 cannot hold at all become U+FFFD.
QString TextoXml(QByteArrayView bytes) {
  QString s = QString::fromUtf8(bytes);
  for (QChar& c : s) {
    const char16_t u = c.unicode();
    // Works on UTF-16 units: control characters other than tab, line feed and carriage return, and
    // the units FFFE and FFFF, are replaced.
    if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF) c = QChar(0xFFFD);
  }
  return s;
}

QString ValorXml(const ColunaResultado& c, Valor tipo, QByteArrayView bytes) {
  switch (tipo) {
    case Valor::Booleano: {
      bool verdadeiro = false;
      // For BIT, any nonzero byte makes the value true; for other columns, only an empty value or
      // the text 0 is false.
      if (c.tipo == MYSQL_TYPE_BIT)
        for (char b : bytes) verdadeiro = verdadeiro || b != 0;
      else
        verdadeiro = bytes != QByteArrayView("0") && !bytes.isEmpty();
      return verdadeiro ? QStringLiteral("True") : QStringLiteral("False");
    }
    case Valor::DataHora: {
      QString s = QString::fromLatin1(bytes);
      // The space between date and time at index 10 becomes a T; shorter texts are left as they
      // are.
      if (s.size() > 10 && s.at(10) == QLatin1Char(' ')) s[10] = QLatin1Char('T');
      return s;
    }
    case Valor::Hex:
      // Lower-case hex, two digits per byte.
      return QString::fromLatin1(bytes.toByteArray().toHex());
    case Valor::Texto:
      break;
  }
  return TextoXml(bytes);
}

void EscreverEsquema(QXmlStreamWriter& w, const QList<ColunaResultado>& colunas, const QStringList& nomes,
                     const QList<TipoXml>& tipos) {
  w.writeStartElement(kS, QStringLiteral("Schema"));
  w.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
  w.writeStartElement(kS, QStringLiteral("ElementType"));
  w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
  w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
  for (qsizetype i = 0; i < colunas.size(); ++i) {
    const ColunaResultado& c = colunas.at(i);
    const TipoXml& t = tipos.at(i);
    w.writeStartElement(kS, QStringLiteral("AttributeType"));
    w.writeAttribute(QStringLiteral("name"), nomes.at(i));
    // The column's own name is kept in rs:name only when the attribute had to be renamed, so that
    // a reader can restore it.
    if (nomes.at(i) != c.nome) w.writeAttribute(kRs, QStringLiteral("name"), c.nome);
    // Columns are numbered from 1.
    w.writeAttribute(kRs, QStringLiteral("number"), QString::number(i + 1));
    // nullable and maybenull both follow NaoNulo; each is written in the opposite case to the
    // other.
    if (!c.NaoNulo()) w.writeAttribute(kRs, QStringLiteral("nullable"), QStringLiteral("true"));
    w.writeAttribute(kRs, QStringLiteral("writeunknown"), QStringLiteral("true"));
    if (!c.tabelaOriginal.isEmpty()) w.writeAttribute(kRs, QStringLiteral("basetable"), c.tabelaOriginal);
    if (!c.nomeOriginal.isEmpty()) w.writeAttribute(kRs, QStringLiteral("basecolumn"), c.nomeOriginal);

    w.writeEmptyElement(kS, QStringLiteral("datatype"));
    w.writeAttribute(kDt, QStringLiteral("type"), QString::fromLatin1(t.tipo));
    if (t.dbtype) w.writeAttribute(kRs, QStringLiteral("dbtype"), QString::fromLatin1(t.dbtype));
    w.writeAttribute(kDt, QStringLiteral("maxLength"), QString::number(t.maxLength));
    if (t.scale >= 0) w.writeAttribute(kRs, QStringLiteral("scale"), QString::number(t.scale));
    if (t.precision >= 0) w.writeAttribute(kRs, QStringLiteral("precision"), QString::number(t.precision));
    if (t.fixa) w.writeAttribute(kRs, QStringLiteral("fixedlength"), QStringLiteral("true"));
    if (t.longa) w.writeAttribute(kRs, QStringLiteral("long"), QStringLiteral("true"));
    if (c.NaoNulo()) w.writeAttribute(kRs, QStringLiteral("maybenull"), QStringLiteral("false"));
    w.writeEndElement();  // s:AttributeType
  }
  w.writeEmptyElement(kS, QStringLiteral("extends"));
  w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
  w.writeEndElement();  // s:ElementType
  w.writeEndElement();  // s:Schema
}

}  // namespace

QString ErroGravacaoFicheiro() { return QStringLiteral("Erro na gravação do ficheiro"); }

bool EscreverXmlRecordset(const ResultadoQuery& resultado, QIODevice& destino, Interacao* interacao) {
  const QList<ColunaResultado>& colunas = resultado.Colunas();
  const QStringList nomes = NomesAtributos(colunas);
  QList<TipoXml> tipos;
  for (const ColunaResultado& c : colunas) tipos << Tipo(c);

  QXmlStreamWriter w(&destino);
  // A negative indent makes the writer indent with tabs.
  w.setAutoFormattingIndent(-1);
  w.writeStartElement(QStringLiteral("xml"));
  w.writeNamespace(kS, QStringLiteral("s"));
  w.writeNamespace(kDt, QStringLiteral("dt"));
  w.writeNamespace(kRs, QStringLiteral("rs"));
  w.writeNamespace(kZ, QStringLiteral("z"));
  // One element a line, indented with tabs; the file begins with the root itself.
  w.setAutoFormatting(true);
  EscreverEsquema(w, colunas, nomes, tipos);

  w.writeStartElement(kRs, QStringLiteral("data"));
  const QString row = QStringLiteral("row");
  qsizetype feitas = 0;
  for (const LotePartilhado& lote : resultado.Lotes()) {
    for (qsizetype l = 0; l < lote->Linhas(); ++l) {
      w.writeEmptyElement(kZ, row);
      // A null value writes no attribute, so it shows as a missing attribute on that row.
      for (int c = 0; c < lote->Colunas(); ++c)
        if (!lote->Nulo(l, c))
          w.writeAttribute(nomes.at(c), ValorXml(colunas.at(c), tipos.at(c).valor, lote->Valor(l, c)));
      // Every 10000 rows the writer's error is checked, which stops early on a failing device, and
      // progress is reported; a cancel raises the same error as a failed write.
      if (++feitas % kLinhasPorProgresso == 0) {
        if (w.hasError()) return false;
        if (interacao) {
          interacao->Progresso(QStringLiteral("Exportar Para XML"), feitas, resultado.Linhas());
          if (interacao->Cancelado()) throw ErroTabrivo(ErroGravacaoFicheiro());
        }
      }
    }
  }
  w.writeEndElement();  // rs:data
  w.writeEndElement();  // xml
  // A bar that was shown ends at its total; a short export shows none.
  if (interacao && feitas > kLinhasPorProgresso && feitas % kLinhasPorProgresso != 0)
    ProgressoTerminado(*interacao, QStringLiteral("Exportar Para XML"), feitas);
  // A write error after the last check shows up here, as false.
  return !w.hasError();
}

void GravarXmlRecordset(const ResultadoQuery& resultado, const QString& caminho, Interacao* interacao,
                        bool substituir) {
  // A result without columns, an empty path or a directory fails before any file is touched.
  if (resultado.Colunas().isEmpty() || caminho.isEmpty() || QFileInfo(caminho).isDir())
    throw ErroTabrivo(ErroGravacaoFicheiro());
  // The rows may be anyone's records: the file is readable by its owner only.
  const QFileDevice::Permissions soDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

  if (substituir) {
    // Written beside the file and renamed over it at the end: a failed or stopped export
    // leaves the old file as it was.
    QSaveFile ficheiro(caminho);
    if (!ficheiro.open(QIODevice::WriteOnly)) throw ErroTabrivo(ErroGravacaoFicheiro());
    bool ok = false;
    try {
      ok = EscreverXmlRecordset(resultado, ficheiro, interacao) && ficheiro.setPermissions(soDono);
    } catch (...) {
      ficheiro.cancelWriting();
      throw;
    }
    // A false from writing or from setting the permissions abandons the temporary file, so commit
    // never runs on a partial file.
    if (!ok) ficheiro.cancelWriting();
    if (!ok || !ficheiro.commit()) throw ErroTabrivo(ErroGravacaoFicheiro());
    return;
  }

  QFile ficheiro(caminho);
  // NewOnly fails when the file already exists, so without substituir nothing is overwritten; the
  // owner-only permissions apply as the file is created.
  if (!ficheiro.open(QIODevice::WriteOnly | QIODevice::NewOnly, soDono))
    throw ErroTabrivo(ErroGravacaoFicheiro());
  bool ok = false;
  try {
    ok = EscreverXmlRecordset(resultado, ficheiro, interacao) && ficheiro.flush();
  } catch (...) {
    // A cancel or any other exception removes the partial file before rethrowing.
    ficheiro.close();
    ficheiro.remove();
    throw;
  }
  ficheiro.close();
  // Closing can fail while writing buffered data, so the file's error is checked after close.
  if (!ok || ficheiro.error() != QFileDevice::NoError) {
    ficheiro.remove();
    throw ErroTabrivo(ErroGravacaoFicheiro());
  }
}

}  // namespace tabrivo
