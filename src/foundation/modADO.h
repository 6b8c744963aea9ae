#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace tabrivo {

class clsLigacaoBD;

// One open database connection, owned: closed and removed when the object goes.
// A connection belongs to the thread that opened it.
class Ligacao {
 public:
  Ligacao() = default;
  explicit Ligacao(QString nome) : nome_(std::move(nome)) {}
  ~Ligacao();
  Ligacao(Ligacao&& outra) noexcept;
  Ligacao& operator=(Ligacao&& outra) noexcept;
  Ligacao(const Ligacao&) = delete;
  Ligacao& operator=(const Ligacao&) = delete;

  QSqlDatabase bd() const;
  const QString& nome() const { return nome_; }
  bool aberta() const;
  void Fechar();

 private:
  QString nome_;
};

// Items of a combo or list filled from a query, and the index to select (-1: none).
struct ItensLista {
  QStringList itens;
  int seleccionado = -1;
};

// Opens a connection to the MySQL/MariaDB server. An empty porta becomes "3306" (the
// caller sees it). Each setting travels as its own connection option, so a password may
// hold any character. The session runs in strict mode (STRICT_ALL_TABLES added to the
// server's mode). A driver error (server down, bad credentials, missing database) raises
// ErroTabrivo with the driver's description.
Ligacao AbrirLigacao(const QString& servidor, const QString& basedados, const QString& utilizador,
                     const QString& password, QString& porta);
// The same from the settings object (its port is not changed).
Ligacao AbrirLigacao(const clsLigacaoBD& definicoes);
Ligacao AbrirLigacao(const clsLigacaoBD& definicoes, const QString& basedados);

// True when closed, False when closing failed.
bool FecharLigacao(Ligacao& ligacao);

// Runs one statement. Without values it is sent as it stands (the program's own fixed
// texts and the query window); with values every "?" is bound, never concatenated.
// A failure raises ErroTabrivo with the driver's description.
QSqlQuery Executar(Ligacao& ligacao, const QString& sql, const QVariantList& valores = {});

// The number of rows a command changed.
qint64 ExecutarAlteracao(Ligacao& ligacao, const QString& sql, const QVariantList& valores = {});

// Rows written with one insert statement per group of 500: colunas is "(a,b,...)", each
// row holds one value per column, all bound.
void InserirLinhas(Ligacao& ligacao, const QString& tabela, const QString& colunas,
                   const std::vector<QVariantList>& linhas);

// A value as text; Null is the empty text.
QString Texto(const QVariant& valor);

// How the database tells codes apart (letter case and trailing blanks ignored), for the
// plans that must keep two codes from meeting before the database sees them.
QString ChaveCodigo(const QString& codigo);

// Runs trabalho inside one transaction: committed when it returns true, rolled back when it
// returns false or raises (the error goes on). Returns what trabalho returned.
bool EmTransacao(Ligacao& ligacao, const std::function<bool()>& trabalho);

bool ExisteBaseDados(Ligacao& ligacao, const QString& basedados);  // case ignored
bool ExisteTabela(Ligacao& ligacao, const QString& tabela);  // in the connection's database, case ignored
bool ExisteCampo(Ligacao& ligacao, const QString& tabela, const QString& campo);
bool ExisteNaColeccao(const QStringList& coleccao, const QString& valor);  // case ignored

// The columns of a table of the connection's database, in their order.
QStringList ListarCampos(Ligacao& ligacao, const QString& tabela);

// Column lists for copying rows between two tables of the same shape (possibly in two
// databases). A column list is the names joined by "," without blanks, each optionally
// preceded by a table prefix.
//
// The column names of a table of the connection's database, in their order (the table name
// compared without regard to case); empty when there is no such table.
QStringList ListarColunas(Ligacao& ligacao, const QString& tabela);
// True when an element equals valor exactly (letter case counts).
bool ContemTexto(const QStringList& coleccao, const QString& valor);
// The names of colunas1, in their order, that colunas2 holds (exactly) and that do not occur
// anywhere inside exclusoes (a plain substring test: "AvencaID" excludes AvencaID, Avenca
// and ID alike).
QStringList FiltrarColunas(const QStringList& colunas1, const QStringList& colunas2, const QString& exclusoes);
// The elements joined by ",", each preceded by prefixo (separador is not read).
QString JuntarLista(const QStringList& coleccao, const QString& separador, const QString& prefixo);
// The columns that tabela1 and tabela2 have in common, in tabela1's order, without the
// excluded ones; each prefixed by "tabela1." when the two table names are equal (exact
// comparison).
QString ColunasComuns(Ligacao& ligacao1, const QString& tabela1, Ligacao& ligacao2, const QString& tabela2,
                      const QString& exclusoes);

// The server's databases except "mysql" and "information_schema" (in any case), on a
// connection of its own opened from the settings.
QStringList ListarBasesDados(const clsLigacaoBD& definicoes);

// Quotes a name with backticks (an embedded backtick is doubled).
QString CitarNome(const QString& nome);
// A text as an SQL literal, escaped by the driver, for the few statements that take no
// placeholders (account names and passwords of CREATE USER / GRANT).
QString CitarTexto(Ligacao& ligacao, const QString& texto);
// A table or column name that comes from a person or a listing: checked against the
// connection's database (an unknown one raises) and quoted.
QString NomeTabela(Ligacao& ligacao, const QString& tabela);
QString NomeCampo(Ligacao& ligacao, const QString& tabela, const QString& campo);

// Engine halves of the combo and list fillers.
ItensLista PreencherComboBasesDados(Ligacao& ligacao);
ItensLista PreencherCombo(Ligacao& ligacao, const QString& sql, const QString& valorSeleccionado,
                          const QVariantList& valores = {});
ItensLista PreencherComboCampos(Ligacao& ligacao, const QString& tabela, const QString& campoSeleccionado);
ItensLista PreencherLista(Ligacao& ligacao, const QString& sql, const QString& valorSeleccionado,
                          const QVariantList& valores = {});

// "select <expressao> as total from <tabela> [where <condicao>]", the condition's "?"
// bound to valores. ObterTotal gives 0 and ObterValor the empty text when there is no
// row or the value is Null.
QVariant ObterTotal(Ligacao& ligacao, const QString& expressao, const QString& tabela,
                    const QString& condicao = QString(), const QVariantList& valores = {});
QVariant ObterValor(Ligacao& ligacao, const QString& expressao, const QString& tabela,
                    const QString& condicao = QString(), const QVariantList& valores = {});

}  // namespace tabrivo
