/*
 * Opens ODBC connections to the PRIMAVERA database for the import. The driver and port defaults
 * come from section PRIMAVERA of the settings file, and every value of the connection text is
 * wrapped by ValorOdbc. The port and the names are checked before any connection is registered,
 * and each call registers its connection under a fresh name.
 */
#include "imports/LigacaoPrimavera.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>

#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "foundation/modIni.h"

namespace tabrivo {

namespace {

// Numbers the connection names primavera_1, primavera_2 and so on. A new connection therefore
// never takes the name, and with it the place, of one still in use, since Qt replaces a connection
// added under an existing name.
QAtomicInteger<quint64> g_contador;

const QString kSeccao = QStringLiteral("PRIMAVERA");

QString LerDefinicao(const QString& chave, const QString& omissao) {
  QString valor;
  // No settings file or no key gives the default. A key that is present but blank gives the empty
  // text, not the default.
  if (FicheiroIni.isEmpty() || !LerIni(FicheiroIni, kSeccao, chave, valor)) return omissao;
  return valor.trimmed();
}

}  // namespace

QString DriverPrimavera() { return LerDefinicao(QStringLiteral("Driver"), QStringLiteral("FreeTDS")); }

QString PortaPrimavera() { return LerDefinicao(QStringLiteral("Porta"), QString()); }

QString ValorOdbc(const QString& valor) {
  QString r = valor;
  // Example: a}b becomes {a}}b}.
  r.replace(QLatin1Char('}'), QStringLiteral("}}"));
  return QLatin1Char('{') + r + QLatin1Char('}');
}

QString TextoLigacaoOdbc(const ParametrosLigacaoPrimavera& p) {
  const QString driver = p.driver.isEmpty() ? DriverPrimavera() : p.driver;
  QString texto = QStringLiteral("DRIVER=") + ValorOdbc(driver) + QStringLiteral(";SERVER=") + ValorOdbc(p.servidor);
  // A blank port adds nothing, so the driver uses its own default port.
  if (!p.porta.trimmed().isEmpty()) texto += QStringLiteral(";PORT=") + ValorOdbc(p.porta.trimmed());
  texto += QStringLiteral(";DATABASE=") + ValorOdbc(p.basedados);
  return texto;
}

Ligacao AbrirBaseDadosPrimavera(const ParametrosLigacaoPrimavera& p) {
  if (!p.porta.trimmed().isEmpty()) {
    bool ok = false;
    const int n = p.porta.trimmed().toInt(&ok);
    // Example: " 1433 " passes after trimming, while "0", "70000" and "abc" raise.
    if (!ok || n <= 0 || n > 65535) throw ErroTabrivo(QStringLiteral("Porta inválida: \"%1\"").arg(p.porta));
  }
  // Qt's driver reads a connection text holding ".dsn" anywhere as the name of a data
  // source file.
  for (const QString& v : {p.servidor, p.basedados, p.driver})
    if (v.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
      throw ErroTabrivo(QStringLiteral("O nome \"%1\" contém \".dsn\", que o controlador ODBC não aceita.").arg(v));
  const QString nome = QStringLiteral("primavera_%1").arg(++g_contador);
  Ligacao ligacao(nome);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome);
  if (!db.isValid()) throw ErroTabrivo(QStringLiteral("O controlador QODBC não está disponível."));
  db.setDatabaseName(TextoLigacaoOdbc(p));
  db.setUserName(ValorOdbc(p.utilizador));
  db.setPassword(ValorOdbc(p.password));
  // The login timeout is in seconds: a server that does not answer fails the open after 15 seconds
  // instead of blocking the caller.
  db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
  db.setNumericalPrecisionPolicy(QSql::HighPrecision);
  if (!db.open()) {
    const QSqlError e = db.lastError();
    // The server's own message is preferred; the driver's general text is used only when the
    // server gave none.
    const QString texto = e.databaseText().trimmed().isEmpty() ? e.text().trimmed() : e.databaseText().trimmed();
    db = QSqlDatabase();
    throw ErroTabrivo(texto);
  }
  return ligacao;
}

}  // namespace tabrivo
