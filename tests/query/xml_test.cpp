// The XML export of a result, read back with an XML parser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "ApoioQuery.h"
#include "foundation/ErroTabrivo.h"
#include "query/XmlRecordset.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

// These are the namespace URIs the export's root must declare; Prefixo maps each one back to a
// short prefix for the checks.
const QString kS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kZ = QStringLiteral("#RowsetSchema");

// What a file says, as a parser reads it: attributes by "prefix:name".
struct Atributos : QMap<QString, QString> {};
// Holds what LerXml collected; erro stays empty only when the file opened, began with "<xml " and
// parsed to the end.
struct XmlLido {
  QString erro;
  QMap<QString, QString> namespaces;  // prefix → uri, of the root
  // raiz is the first start element's name, including its prefix.
  QString raiz;
  QList<Atributos> colunas;  // s:AttributeType
  QList<Atributos> tipos;    // s:datatype
  QList<Atributos> linhas;   // z:row
};

// A known URI gets its fixed prefix and no namespace gets no prefix; any other URI becomes "?:",
// so it cannot pass for a known prefix.
QString Prefixo(const QString& uri) {
  if (uri == kS) return QStringLiteral("s:");
  if (uri == kDt) return QStringLiteral("dt:");
  if (uri == kRs) return QStringLiteral("rs:");
  if (uri == kZ) return QStringLiteral("z:");
  return uri.isEmpty() ? QString() : QStringLiteral("?:");
}

// Keys are prefix plus local name, so a "number" attribute in kRs becomes "rs:number", while an
// attribute without a namespace keeps its bare name, such as "name".
Atributos Ler(const QXmlStreamAttributes& as) {
  Atributos r;
  for (const QXmlStreamAttribute& a : as)
    r.insert(Prefixo(a.namespaceUri().toString()) + a.name().toString(), a.value().toString());
  return r;
}

XmlLido LerXml(const QString& caminho) {
  XmlLido x;
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) {
    x.erro = QStringLiteral("não abre");
    return x;
  }
  const QByteArray bytes = f.readAll();
  // The root must be the very first bytes, with nothing in front of it; parsing still goes on, and
  // a later parse error replaces this message.
  if (!bytes.startsWith("<xml ")) x.erro = QStringLiteral("começa por ") + QString::fromUtf8(bytes.left(10));
  QXmlStreamReader r(bytes);
  while (!r.atEnd()) {
    // Only start elements are of interest; text, end tags and the rest are skipped.
    if (r.readNext() != QXmlStreamReader::StartElement) continue;
    const QString nome = Prefixo(r.namespaceUri().toString()) + r.name().toString();
    // Namespace declarations are recorded for the root only.
    if (x.raiz.isEmpty()) {
      x.raiz = nome;
      for (const QXmlStreamNamespaceDeclaration& n : r.namespaceDeclarations())
        x.namespaces.insert(n.prefix().toString(), n.namespaceUri().toString());
    } else if (nome == "s:AttributeType") {
      x.colunas << Ler(r.attributes());
    } else if (nome == "s:datatype") {
      x.tipos << Ler(r.attributes());
    } else if (nome == "z:row") {
      x.linhas << Ler(r.attributes());
    }
  }
  // A parse error replaces any earlier message about how the file begins.
  if (r.hasError()) x.erro = r.errorString();
  return x;
}

class ExportarXml : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    BaseDadosTeste::SetUp();
    // One column for each kind of type the export maps, from text and decimal to datetime, binary
    // and fixed char.
    Executar(ligacao, QStringLiteral(
                          "create table fichas (id int not null, nome varchar(40), texto text, "
                          "saldo decimal(10,2), quando datetime, activo tinyint(1) not null, grande bigint, "
                          "bytes varbinary(4), codigo char(5), dia date)"));
    // Row 1 mixes quotes, an ampersand, angle brackets, an apostrophe doubled in SQL, a newline
    // and a tab; row 2 is Null except for the two not-null columns; row 3 has an empty name,
    // char(1) inside its text and an empty binary.
    Executar(ligacao,
             QStringLiteral(
                 "insert into fichas values "
                 "(1, 'Conceição & \"Sá\" <O''Neil>', 'linha 1\nlinha\t2', 12.5, '2024-05-06 09:30:00', "
                 "1, 9000000000, x'00ff', 'AB', '2024-05-06'), "
                 "(2, null, null, null, null, 0, null, null, null, null), "
                 "(3, '', concat('a', char(1), 'b'), -0.5, '1999-12-31 23:59:59', 0, -1, x'', 'ABCDE', "
                 "'1999-12-31')"));
  }

  // Files go into the fixture's temporary folder, pasta.
  QString Caminho(const QString& nome) const { return pasta->filePath(nome); }
};

TEST_F(ExportarXml, LayoutOfThePersistedRecordset) {
  const ReceptorTeste rec = Correr(ligacao, QStringLiteral("select * from fichas order by id"));
  const QString caminho = Caminho("fichas.xml");
  // GravarXmlRecordset writes the result to the path and throws ErroTabrivo on failure.
  GravarXmlRecordset(rec.resultado, caminho);
  const XmlLido x = LerXml(caminho);
  ASSERT_TRUE(x.erro.isEmpty()) << x.erro.toStdString();

  EXPECT_EQ(x.raiz, "xml");
  const QMap<QString, QString> namespaces{{"s", kS}, {"dt", kDt}, {"rs", kRs}, {"z", kZ}};
  // The root declares exactly these four prefixes, and no others.
  EXPECT_EQ(x.namespaces, namespaces);

  // name, rs:number, nullable, dt:type, dt:maxLength and the other attributes that apply.
  const struct {
    const char* nome;
    bool nulo;
    const char* tipo;
    const char* maxLength;
    QMap<QString, QString> extra;
  } colunas[] = {
      {"id", false, "int", "4", {{"rs:precision", "10"}, {"rs:fixedlength", "true"}}},
      {"nome", true, "string", "40", {}},
      {"texto", true, "string", "2147483647", {{"rs:long", "true"}}},
      {"saldo",
       true,
       "number",
       "19",
       {{"rs:dbtype", "numeric"}, {"rs:precision", "10"}, {"rs:scale", "2"}, {"rs:fixedlength", "true"}}},
      {"quando", true, "dateTime", "16", {{"rs:dbtype", "timestamp"}, {"rs:fixedlength", "true"}}},
      {"activo", false, "boolean", "2", {{"rs:fixedlength", "true"}}},
      {"grande", true, "i8", "8", {{"rs:fixedlength", "true"}}},
      {"bytes", true, "bin.hex", "4", {}},
      {"codigo", true, "string", "5", {{"rs:fixedlength", "true"}}},
      {"dia", true, "date", "6", {}},
  };
  // There is one AttributeType and one datatype for each column, in column order.
  ASSERT_EQ(x.colunas.size(), std::size(colunas));
  ASSERT_EQ(x.tipos.size(), std::size(colunas));
  for (int i = 0; i < int(std::size(colunas)); ++i) {
    const auto& c = colunas[i];
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(x.colunas[i].value("name"), c.nome);
    EXPECT_FALSE(x.colunas[i].contains("rs:name"));
    EXPECT_EQ(x.colunas[i].value("rs:number"), QString::number(i + 1));
    // An attribute that is missing reads as empty through value, so rs:nullable is written only
    // for nullable columns.
    EXPECT_EQ(x.colunas[i].value("rs:nullable"), c.nulo ? "true" : "");
    EXPECT_EQ(x.colunas[i].value("rs:writeunknown"), "true");
    EXPECT_EQ(x.colunas[i].value("rs:basetable"), "fichas");
    EXPECT_EQ(x.tipos[i].value("dt:type"), c.tipo);
    EXPECT_EQ(x.tipos[i].value("dt:maxLength"), c.maxLength);
    // rs:maybenull works the other way round: it appears, as "false", only for the not-null
    // columns id and activo.
    EXPECT_EQ(x.tipos[i].value("rs:maybenull"), c.nulo ? "" : "false");
    for (auto a = c.extra.cbegin(); a != c.extra.cend(); ++a)
      EXPECT_EQ(x.tipos[i].value(a.key()), a.value()) << a.key().toStdString();
  }

  ASSERT_EQ(x.linhas.size(), 3);
  const Atributos primeira = x.linhas[0];
  EXPECT_EQ(primeira.value("id"), "1");
  // The parser undoes the escaping, so the value must equal the stored text exactly.
  EXPECT_EQ(primeira.value("nome"), "Conceição & \"Sá\" <O'Neil>");
  EXPECT_EQ(primeira.value("texto"), "linha 1\nlinha\t2");
  EXPECT_EQ(primeira.value("saldo"), "12.50");
  // A datetime is written with a T between the date and the time.
  EXPECT_EQ(primeira.value("quando"), "2024-05-06T09:30:00");
  // tinyint(1) is written as True or False, not as 1 or 0.
  EXPECT_EQ(primeira.value("activo"), "True");
  EXPECT_EQ(primeira.value("grande"), "9000000000");
  // Binary is written as lowercase hex, two digits per byte.
  EXPECT_EQ(primeira.value("bytes"), "00ff");
  // The char(5) value comes back as "AB", with no padding.
  EXPECT_EQ(primeira.value("codigo"), "AB");
  EXPECT_EQ(primeira.value("dia"), "2024-05-06");
  // A Null column is left out of its row.
  EXPECT_EQ(x.linhas[1].keys(), QStringList({"activo", "id"}));
  // QMap keeps its keys sorted, so "activo" comes before "id" whatever their order in the file.
  EXPECT_EQ(x.linhas[1].value("activo"), "False");
  // The empty text is written; a character XML cannot hold is replaced.
  EXPECT_TRUE(x.linhas[2].contains("nome"));
  EXPECT_EQ(x.linhas[2].value("nome"), "");
  // char(1) cannot appear in XML and comes back as U+FFFD.
  EXPECT_EQ(x.linhas[2].value("texto"), QString::fromUtf8("a\uFFFDb"));
  // An empty binary is written as an empty attribute, unlike a Null, which is left out.
  EXPECT_EQ(x.linhas[2].value("bytes"), "");
}

TEST_F(ExportarXml, NamesThatAreNotXmlNamesGetAnAlias) {
  // The names include one that is not an XML name, one with a space, a repeated id, the reserved
  // xmlns, a c0 that clashes with a generated alias, and a non-ASCII name that is valid.
  const ReceptorTeste rec = Correr(
      ligacao, QStringLiteral("select count(*), 1 as `Nome Cliente`, 2 as id, 3 as id, 4 as xmlns, 5 as c0, "
                              "6 as `ação_1` from fichas"));
  const QString caminho = Caminho("nomes.xml");
  GravarXmlRecordset(rec.resultado, caminho);
  const XmlLido x = LerXml(caminho);
  ASSERT_TRUE(x.erro.isEmpty()) << x.erro.toStdString();
  const struct {
    const char* name;
    const char* rsName;  // null: not written
  } esperados[] = {{"c0", "count(*)"}, {"c1", "Nome Cliente"}, {"id", nullptr},    {"c3", "id"},
                   {"c4", "xmlns"},    {"c5", "c0"},           {"ação_1", nullptr}};
  ASSERT_EQ(x.colunas.size(), std::size(esperados));
  // A column whose name cannot be used becomes "c" plus its index: count(*) becomes c0, the second
  // id c3, and the alias c0 at index 5 becomes c5 because c0 is taken; rs:name keeps the original.
  for (int i = 0; i < int(std::size(esperados)); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(x.colunas[i].value("name"), QString::fromUtf8(esperados[i].name));
    EXPECT_EQ(x.colunas[i].contains("rs:name"), esperados[i].rsName != nullptr);
    if (esperados[i].rsName) {
      EXPECT_EQ(x.colunas[i].value("rs:name"), esperados[i].rsName);
    }
    EXPECT_EQ(x.colunas[i].value("rs:number"), QString::number(i + 1));
  }
  // count(*) is never Null.
  EXPECT_EQ(x.tipos[0].value("rs:maybenull"), "false");
  ASSERT_EQ(x.linhas.size(), 1);
  // Row attributes use the aliases: c0 holds the count of the three rows.
  EXPECT_EQ(x.linhas[0].value("c0"), "3");
  EXPECT_EQ(x.linhas[0].value("c5"), "5");
}

TEST_F(ExportarXml, EmptyResultKeepsItsSchema) {
  const ReceptorTeste rec = Correr(ligacao, QStringLiteral("select id, nome from fichas where id < 0"));
  const QString caminho = Caminho("vazio.xml");
  GravarXmlRecordset(rec.resultado, caminho);
  const XmlLido x = LerXml(caminho);
  ASSERT_TRUE(x.erro.isEmpty()) << x.erro.toStdString();
  EXPECT_EQ(x.colunas.size(), 2);
  // A result with no rows still writes both of its column definitions.
  EXPECT_TRUE(x.linhas.isEmpty());
}

TEST_F(ExportarXml, RefusalsLeaveNoFileBehind) {
  const ReceptorTeste linhas = Correr(ligacao, QStringLiteral("select * from fichas"));
  // An update result has no columns to export.
  const ReceptorTeste comando = Correr(ligacao, QStringLiteral("update fichas set saldo = 0"));
  ASSERT_TRUE(comando.colunas.isEmpty());

  // An existing file that no refused export may touch.
  const QString existente = Caminho("existe.xml");
  {
    QFile f(existente);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("antes");
  }
  const struct {
    const char* caso;
    const ResultadoQuery* resultado;
    QString caminho;
  } casos[] = {
      {"command", &comando.resultado, Caminho("comando.xml")},
      {"existing file", &linhas.resultado, existente},
      {"missing folder", &linhas.resultado, Caminho("nao/existe.xml")},
      {"folder", &linhas.resultado, pasta->path()},
      {"no name", &linhas.resultado, QString()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    try {
      GravarXmlRecordset(*c.resultado, c.caminho);
      ADD_FAILURE() << "written";
    } catch (const ErroTabrivo& e) {
      // Every refusal gives the same description, whatever its cause.
      EXPECT_EQ(e.Descricao(), "Erro na gravação do ficheiro");
    }
  }
  EXPECT_FALSE(QFile::exists(Caminho("comando.xml")));
  QFile f(existente);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "antes");
  // No refusal left a file, temporary or not, in the folder.
  EXPECT_EQ(QDir(pasta->path()).entryList(QDir::Files), QStringList{"existe.xml"});
}

// When the person agreed to replace an existing file, the export replaces it whole (a
// longer old file leaves no tail behind), and every export is readable by its owner only.
// A stopped export leaves the old file as it was.
TEST_F(ExportarXml, ReplacesAnAgreedFileAndKeepsItPrivate) {
  const ReceptorTeste rec = Correr(ligacao, QStringLiteral("select id from fichas where id = 1"));
  const QString caminho = Caminho("existe.xml");
  // The old file is 2000 × 10 = 20000 bytes, far longer than the new one, so any old bytes that
  // survive would show "antigo".
  const QByteArray antigo = QByteArray("<antigo/>\n").repeated(2000);
  {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(antigo);
    // Group and other read are granted so the test can see the export take them away.
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));
  }
  // Without substituir, an existing file is refused.
  EXPECT_THROW(GravarXmlRecordset(rec.resultado, caminho), ErroTabrivo);  // not agreed
  GravarXmlRecordset(rec.resultado, caminho, nullptr, /*substituir=*/true);
  const XmlLido x = LerXml(caminho);
  ASSERT_TRUE(x.erro.isEmpty()) << x.erro.toStdString();
  ASSERT_EQ(x.linhas.size(), 1);
  EXPECT_EQ(x.linhas[0].value("id"), "1");
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("antigo"));
  const auto outros =
      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  // Read and write for group and others must all be clear.
  EXPECT_EQ(QFile::permissions(caminho) & outros, QFileDevice::Permissions());

  const QString novo = Caminho("novo.xml");
  GravarXmlRecordset(rec.resultado, novo);
  EXPECT_EQ(QFile::permissions(novo) & outros, QFileDevice::Permissions());
  for (const bool substituir : {false, true}) {
    SCOPED_TRACE(substituir);
    // novo is put back to the one-row file before each stopped export.
    GravarXmlRecordset(rec.resultado, novo, nullptr, true);  // back to the one-row file
    const ReceptorTeste muitas = Correr(ligacao, QStringLiteral("select seq from seq_1_to_20000"));
    InteracaoTeste parar;
    // cancelado set to true makes the export stop before it finishes.
    parar.cancelado = true;
    const QString alvo = substituir ? novo : Caminho("parado.xml");
    EXPECT_THROW(GravarXmlRecordset(muitas.resultado, alvo, &parar, substituir), ErroTabrivo);
    // Whether it was replacing novo or writing a new file, the stopped export leaves novo with its
    // one row.
    EXPECT_EQ(LerXml(novo).linhas.size(), 1);
    EXPECT_FALSE(QFile::exists(Caminho("parado.xml")));
  }
  // Only the two finished files remain, so no stopped export left a file behind.
  EXPECT_EQ(QDir(pasta->path()).entryList(QDir::Files), QStringList({"existe.xml", "novo.xml"}));
}

// A device that fails midway is reported.
TEST_F(ExportarXml, DeviceFailureIsReported) {
  // Every write to /dev/full fails, so the test is skipped where that device does not exist.
  if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  const ReceptorTeste rec =
      Correr(ligacao, QStringLiteral("select seq, repeat('x', 100) from seq_1_to_20000"));
  QFile cheio(QStringLiteral("/dev/full"));
  ASSERT_TRUE(cheio.open(QIODevice::WriteOnly));
  // EscreverXmlRecordset writes to a device that is already open and reports the failure by
  // returning false.
  EXPECT_FALSE(EscreverXmlRecordset(rec.resultado, cheio));
}

}  // namespace
}  // namespace tabrivo::teste
