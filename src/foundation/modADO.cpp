/*
 * Wraps Qt's SQL module for a MySQL/MariaDB server. AbrirLigacao registers a uniquely named QMYSQL
 * connection and hands ownership of that name to a Ligacao, whose Fechar or destructor closes and
 * unregisters it. Every statement goes through Executar, which turns a driver error into
 * ErroTabrivo through LevantarErro. As a result, the schema checks, column lists, list fillers and
 * single-value readers built on it raise on failure instead of returning error codes. Queries are
 * forward-only, so each result is walked once, row by row, with next().
 */
#include "foundation/modADO.h"

#include <algorithm>

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"

namespace tabrivo {

namespace {

// Source of the number in each connection name. It is atomic so connections opened on different
// threads never get the same name, and it is incremented before use, so the first name is
// tabrivo_1.
QAtomicInteger<quint64> g_contador;

// Prefers the server's own message and falls back to QSqlError::text() when the driver gave none.
QString TextoErro(const QSqlError& e) {
  const QString base = e.databaseText().trimmed();
  return base.isEmpty() ? e.text().trimmed() : base;
}

// A native code that is not a number, or is zero, becomes ErroPrograma. For example, "1045" gives
// 1045 while "" or "0" give ErroPrograma.
long NumeroErro(const QSqlError& e) {
  bool ok = false;
  const long n = e.nativeErrorCode().toLong(&ok);
  return ok && n != 0 ? n : ErroPrograma;
}

[[noreturn]] void LevantarErro(const QSqlError& e) { throw ErroTabrivo(TextoErro(e), NumeroErro(e)); }

}  // namespace

QString Texto(const QVariant& valor) { return valor.isNull() ? QString() : valor.toString(); }

// Only trailing blanks are removed; leading ones stay. For example, "Ab1  " becomes "ab1" while "
// Ab1" becomes " ab1". Case folding is used rather than lowercasing.
QString ChaveCodigo(const QString& codigo) {
  QString s = codigo;
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s.toCaseFolded();
}

Ligacao::~Ligacao() { Fechar(); }

// The source is left with an empty name, so its destructor's Fechar returns at once and only the
// new owner closes the connection.
Ligacao::Ligacao(Ligacao&& outra) noexcept : nome_(std::move(outra.nome_)) { outra.nome_.clear(); }

// Closes the connection this object already owns before taking the other's; the self check keeps
// an object from closing the connection it is being given.
Ligacao& Ligacao::operator=(Ligacao&& outra) noexcept {
  if (this != &outra) {
    Fechar();
    nome_ = std::move(outra.nome_);
    outra.nome_.clear();
  }
  return *this;
}

// Looks the connection up by name without opening it; once Fechar has cleared the name, this
// yields an invalid handle.
QSqlDatabase Ligacao::bd() const { return QSqlDatabase::database(nome_, false); }

bool Ligacao::aberta() const { return !nome_.isEmpty() && bd().isOpen(); }

// The handle lives in its own block so it is destroyed before removeDatabase. Qt warns and keeps
// the connection in use when a handle still exists at removal.
void Ligacao::Fechar() {
  if (nome_.isEmpty()) return;
  {
    QSqlDatabase db = QSqlDatabase::database(nome_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(nome_);
  nome_.clear();
}

Ligacao AbrirLigacao(const QString& servidor, const QString& basedados, const QString& utilizador,
                     const QString& password, QString& porta) {
  // The default is written back into the caller's variable. The number is read from the trimmed
  // text, so " 3307 " is accepted while "abc", "0" or "70000" raise.
  if (porta.isEmpty()) porta = QStringLiteral("3306");
  bool ok = false;
  const int numeroPorta = porta.trimmed().toInt(&ok);
  if (!ok || numeroPorta <= 0 || numeroPorta > 65535)
    throw ErroTabrivo(QStringLiteral("Porta inválida: \"%1\"").arg(porta));

  // The Ligacao exists before addDatabase, so any raise after registration (missing driver, failed
  // open, the sql_mode statement) runs its destructor and removes the half-made connection.
  const QString nome = QStringLiteral("tabrivo_%1").arg(++g_contador);
  Ligacao ligacao(nome);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
    if (!db.isValid()) throw ErroTabrivo(QStringLiteral("O controlador QMYSQL não está disponível."));
    db.setHostName(servidor);
    db.setPort(numeroPorta);
    db.setDatabaseName(basedados);
    db.setUserName(utilizador);
    db.setPassword(password);
    // Limits the connection attempt to 15 seconds.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
    if (!db.open()) LevantarErro(db.lastError());
  }
  // A value too long for its column, or a wrong one, is an error on every session of the
  // console, whatever the server's global mode: never a silent truncation. The rest of
  // the session's mode stays as it is.
  Executar(ligacao, QStringLiteral("set session sql_mode = if(find_in_set('STRICT_ALL_TABLES', "
                                   "@@session.sql_mode), @@session.sql_mode, "
                                   "concat_ws(',', nullif(@@session.sql_mode, ''), 'STRICT_ALL_TABLES'))"));
  return ligacao;
}

Ligacao AbrirLigacao(const clsLigacaoBD& d) { return AbrirLigacao(d, d.Basedados()); }

Ligacao AbrirLigacao(const clsLigacaoBD& d, const QString& basedados) {
  // A local copy is needed because the main overload takes porta by non-const reference and may
  // rewrite it.
  QString porta = d.Porta();
  return AbrirLigacao(d.Servidor(), basedados, d.Utilizador(), d.Password(), porta);
}

// Any exception from Fechar becomes false instead of propagating.
bool FecharLigacao(Ligacao& ligacao) {
  try {
    ligacao.Fechar();
    return true;
  } catch (...) {
    return false;
  }
}

// Without values the text goes straight to exec, so a "?" in it is sent literally. With values the
// statement is prepared and each value is bound positionally, in list order. The returned query
// holds the result.
QSqlQuery Executar(Ligacao& ligacao, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(ligacao.bd());
  q.setForwardOnly(true);
  if (valores.isEmpty()) {
    if (!q.exec(sql)) LevantarErro(q.lastError());
    return q;
  }
  if (!q.prepare(sql)) LevantarErro(q.lastError());
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) LevantarErro(q.lastError());
  return q;
}

void InserirLinhas(Ligacao& ligacao, const QString& tabela, const QString& colunas,
                   const std::vector<QVariantList>& linhas) {
  // For example, 1201 rows produce three statements with 500, 500 and 201 row groups. A statement
  // of 500 rows of 10 columns binds 5000 values.
  constexpr size_t kLinhasPorInsert = 500;
  for (size_t inicio = 0; inicio < linhas.size(); inicio += kLinhasPorInsert) {
    const size_t fim = std::min(linhas.size(), inicio + kLinhasPorInsert);
    QStringList grupos;
    QVariantList valores;
    for (size_t k = inicio; k < fim; ++k) {
      // One placeholder per value of that row, so a row of 3 values gives "(?,?,?)".
      grupos << QLatin1Char('(') + QStringLiteral("?,").repeated(linhas[k].size() - 1) + QStringLiteral("?)");
      valores += linhas[k];
    }
    // Only the values are bound; tabela and colunas are joined into the statement text as given.
    Executar(ligacao,
             QStringLiteral("insert into ") + tabela + QLatin1Char(' ') + colunas +
                 QStringLiteral(" values ") + grupos.join(QLatin1Char(',')),
             valores);
  }
}

// If start transaction fails, the raise comes before trabalho runs. A rollback that fails after
// trabalho raised is swallowed so that trabalho's own exception is rethrown. A failing final
// commit or rollback raises.
bool EmTransacao(Ligacao& ligacao, const std::function<bool()>& trabalho) {
  Executar(ligacao, QStringLiteral("start transaction"));
  bool commit = false;
  try {
    commit = trabalho();
  } catch (...) {
    try {
      Executar(ligacao, QStringLiteral("rollback"));
    } catch (...) {
    }
    throw;
  }
  Executar(ligacao, commit ? QStringLiteral("commit") : QStringLiteral("rollback"));
  return commit;
}

qint64 ExecutarAlteracao(Ligacao& ligacao, const QString& sql, const QVariantList& valores) {
  QSqlQuery q = Executar(ligacao, sql, valores);
  return q.numRowsAffected();
}

// Compares uppercased copies of every listed name, so "Loja" finds "loja".
bool ExisteBaseDados(Ligacao& ligacao, const QString& basedados) {
  QSqlQuery q = Executar(ligacao, QStringLiteral("show databases"));
  const QString procurada = basedados.toUpper();
  while (q.next())
    if (Texto(q.value(0)).toUpper() == procurada) return true;
  return false;
}

// Counts matches in the connection's current database. Comparing lower() of both sides makes the
// result independent of how the server treats the case of table names, and no row counts as false.
bool ExisteTabela(Ligacao& ligacao, const QString& tabela) {
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select count(*) from information_schema.tables "
                                        "where table_schema = database() and lower(table_name) = lower(?)"),
                         {tabela});
  return q.next() && q.value(0).toLongLong() > 0;
}

// Both the table and the column name are compared through lower().
bool ExisteCampo(Ligacao& ligacao, const QString& tabela, const QString& campo) {
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select count(*) from information_schema.columns "
                                        "where table_schema = database() and lower(table_name) = lower(?) "
                                        "and lower(column_name) = lower(?)"),
                         {tabela, campo});
  return q.next() && q.value(0).toLongLong() > 0;
}

bool ExisteNaColeccao(const QStringList& coleccao, const QString& valor) {
  for (const QString& s : coleccao)
    if (s.compare(valor, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// When the case-insensitive match finds several tables whose names differ only in case, ordering
// by table_name first keeps each table's columns together.
QStringList ListarCampos(Ligacao& ligacao, const QString& tabela) {
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select column_name from information_schema.columns "
                                        "where table_schema = database() and lower(table_name) = lower(?) "
                                        "order by table_name, ordinal_position"),
                         {tabela});
  QStringList r;
  while (q.next()) r << Texto(q.value(0));
  return r;
}

// Differs from ListarCampos only in comparing upper() of the names.
QStringList ListarColunas(Ligacao& ligacao, const QString& tabela) {
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select column_name from information_schema.columns "
                                        "where table_schema = database() and upper(table_name) = upper(?) "
                                        "order by table_name, ordinal_position"),
                         {tabela});
  QStringList r;
  while (q.next()) r << Texto(q.value(0));
  return r;
}

bool ContemTexto(const QStringList& coleccao, const QString& valor) {
  for (const QString& s : coleccao)
    if (s == valor) return true;
  return false;
}

QStringList FiltrarColunas(const QStringList& colunas1, const QStringList& colunas2, const QString& exclusoes) {
  QStringList r;
  for (const QString& c : colunas1)
    if (ContemTexto(colunas2, c) && !exclusoes.contains(c, Qt::CaseSensitive)) r << c;
  return r;
}

// A comma goes before every element but the first; an empty list gives the empty text.
QString JuntarLista(const QStringList& coleccao, const QString& /*separador*/, const QString& prefixo) {
  QString r;
  for (const QString& c : coleccao) {
    if (!r.isEmpty()) r += QLatin1Char(',');
    r += prefixo + c;
  }
  return r;
}

QString ColunasComuns(Ligacao& ligacao1, const QString& tabela1, Ligacao& ligacao2, const QString& tabela2,
                      const QString& exclusoes) {
  const QStringList comuns =
      FiltrarColunas(ListarColunas(ligacao1, tabela1), ListarColunas(ligacao2, tabela2), exclusoes);
  // For example, tabela1 and tabela2 both "Clientes" give "Clientes.Id,Clientes.Nome"; different
  // names give "Id,Nome".
  return JuntarLista(comuns, QStringLiteral(","), tabela2 == tabela1 ? tabela1 + QLatin1Char('.') : QString());
}

// Connects to the mysql database rather than the one in the settings. The connection is closed
// when ligacao goes out of scope at the return.
QStringList ListarBasesDados(const clsLigacaoBD& definicoes) {
  Ligacao ligacao = AbrirLigacao(definicoes, QStringLiteral("mysql"));
  QStringList r;
  {
    // The query sits in an inner block so its result is released before the list is returned.
    QSqlQuery q = Executar(ligacao, QStringLiteral("show databases"));
    while (q.next()) {
      const QString nome = Texto(q.value(0));
      const QString maiusculas = nome.toUpper();
      if (maiusculas != QLatin1String("MYSQL") && maiusculas != QLatin1String("INFORMATION_SCHEMA"))
        r << nome;
    }
  }
  return r;
}

// For example, a`b becomes `a``b`.
QString CitarNome(const QString& nome) {
  QString r = nome;
  r.replace(QLatin1Char('`'), QStringLiteral("``"));
  return QLatin1Char('`') + r + QLatin1Char('`');
}

// A string-typed QSqlField lets the connection's own driver format the text as a quoted literal
// with that driver's escaping.
QString CitarTexto(Ligacao& ligacao, const QString& texto) {
  QSqlField campo(QString(), QMetaType(QMetaType::QString));
  campo.setValue(texto);
  return ligacao.bd().driver()->formatValue(campo);
}

// An empty name raises without asking the server. The name is quoted as the caller spelled it, not
// as the server stores it.
QString NomeTabela(Ligacao& ligacao, const QString& tabela) {
  if (tabela.isEmpty() || !ExisteTabela(ligacao, tabela))
    throw ErroTabrivo(QStringLiteral("A tabela \"%1\" não existe.").arg(tabela));
  return CitarNome(tabela);
}

QString NomeCampo(Ligacao& ligacao, const QString& tabela, const QString& campo) {
  if (campo.isEmpty() || !ExisteCampo(ligacao, tabela, campo))
    throw ErroTabrivo(QStringLiteral("O campo \"%1\" não existe na tabela \"%2\".").arg(campo, tabela));
  return CitarNome(campo);
}

// Unlike ListarBasesDados, the two names are compared in their exact lowercase spelling, and the
// selection stays -1.
ItensLista PreencherComboBasesDados(Ligacao& ligacao) {
  ItensLista r;
  QSqlQuery q = Executar(ligacao, QStringLiteral("show databases"));
  while (q.next()) {
    const QString nome = Texto(q.value(0));
    if (nome != QLatin1String("information_schema") && nome != QLatin1String("mysql")) r.itens << nome;
  }
  return r;
}

namespace {

// With one result column, each item is the first value; with more columns it is "first-second",
// and the rest are ignored. seleccionado points at the last row whose first value equals
// valorSeleccionado, counted after <Escolher> when that entry is present. For example, with
// <Escolher> and a match on the second row, the index is 2.
ItensLista PreencherDeConsulta(Ligacao& ligacao, const QString& sql, const QString& valorSeleccionado,
                               const QVariantList& valores, bool comEscolher) {
  ItensLista r;
  if (comEscolher) r.itens << QStringLiteral("<Escolher>");
  QSqlQuery q = Executar(ligacao, sql, valores);
  const int campos = q.record().count();
  while (q.next()) {
    const QString primeiro = Texto(q.value(0));
    if (campos == 1)
      r.itens << primeiro;
    else
      r.itens << primeiro + QLatin1Char('-') + (campos > 1 ? Texto(q.value(1)) : QString());
    if (primeiro == valorSeleccionado) r.seleccionado = static_cast<int>(r.itens.size()) - 1;
  }
  // With <Escolher> and no match, the placeholder is selected; without it, -1 stays.
  if (comEscolher && r.seleccionado < 0) r.seleccionado = 0;
  return r;
}

}  // namespace

ItensLista PreencherCombo(Ligacao& ligacao, const QString& sql, const QString& valorSeleccionado,
                          const QVariantList& valores) {
  return PreencherDeConsulta(ligacao, sql, valorSeleccionado, valores, true);
}

ItensLista PreencherLista(Ligacao& ligacao, const QString& sql, const QString& valorSeleccionado,
                          const QVariantList& valores) {
  return PreencherDeConsulta(ligacao, sql, valorSeleccionado, valores, false);
}

// Matches the field name without regard to case, unlike the exact test in PreencherDeConsulta.
ItensLista PreencherComboCampos(Ligacao& ligacao, const QString& tabela, const QString& campoSeleccionado) {
  ItensLista r;
  r.itens << QStringLiteral("<Escolher>");
  for (const QString& campo : ListarCampos(ligacao, tabela)) {
    r.itens << campo;
    if (campo.compare(campoSeleccionado, Qt::CaseInsensitive) == 0)
      r.seleccionado = static_cast<int>(r.itens.size()) - 1;
  }
  if (r.seleccionado < 0) r.seleccionado = 0;
  return r;
}

namespace {

// expressao, tabela and condicao are joined into the text as given, and only the "?" in condicao
// are bound. The alias lets the value be read by name. For example, sum(valor) over an empty table
// returns one Null row, which becomes the fallback.
QVariant Obter(Ligacao& ligacao, const QString& expressao, const QString& tabela, const QString& condicao,
               const QVariantList& valores, const QVariant& vazio) {
  QString sql = QStringLiteral("select ") + expressao + QStringLiteral(" as total from ") + tabela;
  if (!condicao.isEmpty()) sql += QStringLiteral(" where ") + condicao;
  QSqlQuery q = Executar(ligacao, sql, valores);
  if (!q.next()) return vazio;
  const QVariant v = q.value(QStringLiteral("total"));
  return v.isNull() ? vazio : v;
}

}  // namespace

QVariant ObterTotal(Ligacao& ligacao, const QString& expressao, const QString& tabela,
                    const QString& condicao, const QVariantList& valores) {
  return Obter(ligacao, expressao, tabela, condicao, valores, QVariant(0));
}

QVariant ObterValor(Ligacao& ligacao, const QString& expressao, const QString& tabela,
                    const QString& condicao, const QVariantList& valores) {
  return Obter(ligacao, expressao, tabela, condicao, valores, QVariant(QString()));
}

}  // namespace tabrivo
