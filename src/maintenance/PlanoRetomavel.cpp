/*
 * Keeps the work tables of a resumable run in the database with plain SQL over one connection.
 * PlanoRetomavel derives every table name from a main table, the other tables and a state table.
 * PrepararNovo clears leftovers, the caller fills the "_novo" tables, CriarEstadoNovo writes the
 * steps, and Publicar renames them all into place at once; after that, Valor, Feito and Registar
 * read and update one row per step. MarcasEmGrupo buffers row keys and writes them with one update
 * per group, so Gravar must be called at the end to write the rest. DecidirPlanoAnterior turns a
 * request or an answer into continue, start again or stop.
 */
#include "maintenance/PlanoRetomavel.h"

#include <QSqlQuery>

namespace tabrivo {

const QString PlanoRetomavel::kSufixoNovo = QStringLiteral("_novo");

PlanoRetomavel::PlanoRetomavel(Ligacao& ligacao, QString principal, QStringList outras, QString estado)
    : l_(ligacao), principal_(std::move(principal)), outras_(std::move(outras)), estado_(std::move(estado)) {}

// The main table comes first and the state table last, so Apagar and Publicar cover the state
// table along with the work tables.
QStringList PlanoRetomavel::Todas() const { return QStringList{principal_} + outras_ + QStringList{estado_}; }

bool PlanoRetomavel::Existe() const { return ExisteTabela(l_, principal_); }

bool PlanoRetomavel::TemEstado() const { return ExisteTabela(l_, estado_); }

int PlanoRetomavel::Valor(const QString& passo, int seNaoHouver) const {
  // A plan without a state table reads every step as seNaoHouver, so Feito is false for each step.
  if (!TemEstado()) return seNaoHouver;
  QSqlQuery q =
      Executar(l_, QStringLiteral("select feito from ") + CitarNome(estado_) + QStringLiteral(" where passo = ?"),
               {passo});
  return q.next() ? q.value(0).toInt() : seNaoHouver;
}

void PlanoRetomavel::Registar(const QString& passo, int valor) {
  // Only an update: a step without a row in the state table is never added, and the statement
  // changes nothing.
  Executar(l_, QStringLiteral("update ") + CitarNome(estado_) + QStringLiteral(" set feito = ? where passo = ?"),
           {valor, passo});
}

void PlanoRetomavel::Apagar(const QString& sufixo) {
  for (const QString& t : Todas()) Executar(l_, QStringLiteral("drop table if exists ") + CitarNome(t + sufixo));
}

void PlanoRetomavel::PrepararNovo() {
  // Both the half-made "_novo" tables and the tables of the previous plan are dropped, because
  // Publicar's rename stops when any target name already exists.
  Apagar(kSufixoNovo);
  Apagar();
}

QString PlanoRetomavel::Novo(const QString& tabela) const { return CitarNome(tabela + kSufixoNovo); }

void PlanoRetomavel::CriarEstadoComo(const QString& nome, const std::vector<std::pair<QString, int>>& passos) {
  // nome arrives already quoted, by Novo or CitarNome, so it is used as it stands.
  Executar(l_, QStringLiteral("create table ") + nome + QStringLiteral(" (passo varchar(20) primary key, feito int)"));
  QVariantList valores;
  for (const auto& [passo, feito] : passos) valores << passo << feito;
  // Three steps give "(?, ?),(?, ?),(?, ?)" with six values, each passo followed by its feito.
  // With no steps, the insert is skipped and the table stays empty.
  if (!passos.empty())
    Executar(l_,
             QStringLiteral("insert into ") + nome + QStringLiteral(" values ") +
                 QStringLiteral("(?, ?),").repeated(static_cast<qsizetype>(passos.size()) - 1) +
                 QStringLiteral("(?, ?)"),
             valores);
}

void PlanoRetomavel::CriarEstadoNovo(const std::vector<std::pair<QString, int>>& passos) {
  CriarEstadoComo(Novo(estado_), passos);
}

void PlanoRetomavel::CriarEstado(const std::vector<std::pair<QString, int>>& passos) {
  CriarEstadoComo(CitarNome(estado_), passos);
}

void PlanoRetomavel::Publicar() {
  QStringList nomes;
  for (const QString& t : Todas()) nomes << Novo(t) + QStringLiteral(" to ") + CitarNome(t);
  // With main A, other B and state E, this runs "rename table `A_novo` to `A`, `B_novo` to `B`,
  // `E_novo` to `E`". As one MySQL statement, either every table is renamed or none is.
  Executar(l_, QStringLiteral("rename table ") + nomes.join(QStringLiteral(", ")));
}

MarcasEmGrupo::MarcasEmGrupo(Ligacao& ligacao, QString tabela, QString marca, QString chave, int porGrupo)
    : l_(ligacao), tabela_(std::move(tabela)), marca_(std::move(marca)), chave_(std::move(chave)), porGrupo_(porGrupo) {}

void MarcasEmGrupo::Marcar(const QVariant& chave) {
  pendentes_ << chave;
  // With porGrupo_ at 500, the 500th key triggers the write. Fewer keys stay pending until Gravar
  // is called, and the defaulted destructor does not write them.
  if (pendentes_.size() >= porGrupo_) Gravar();
}

void MarcasEmGrupo::Gravar() {
  if (pendentes_.isEmpty()) return;
  // marca_ is pasted in as raw SQL text, while the table and key names are quoted. Each pending
  // key gets its own placeholder, so 3 keys give "in (?,?,?)".
  Executar(l_,
           QStringLiteral("update ") + CitarNome(tabela_) + QStringLiteral(" set ") + marca_ + QStringLiteral(" where ") +
               CitarNome(chave_) + QStringLiteral(" in (") + QStringLiteral("?,").repeated(pendentes_.size() - 1) +
               QStringLiteral("?)"),
           pendentes_);
  // The list is cleared only after the update returns, so the keys stay pending if the update
  // raises.
  pendentes_.clear();
}

DecisaoPlano DecidirPlanoAnterior(Interacao& interacao, AnteriorPlano pedido, const QString& pergunta,
                                  Botoes botoes, const std::function<bool()>& semRecomeco,
                                  const QString& recusa) {
  Resposta resposta = Resposta::Cancelar;
  // A Continuar or Recomecar request skips the question. Only an explicit Sim or Nao decides; any
  // other answer stops.
  if (pedido == AnteriorPlano::Continuar)
    resposta = Resposta::Sim;
  else if (pedido == AnteriorPlano::Recomecar)
    resposta = Resposta::Nao;
  else
    resposta = interacao.Perguntar(pergunta, botoes);
  if (resposta == Resposta::Sim) return DecisaoPlano::Continuar;
  if (resposta != Resposta::Nao) return DecisaoPlano::Parar;
  // The refusal is checked only when starting again was chosen. An empty semRecomeco always allows
  // starting again.
  if (semRecomeco && semRecomeco()) {
    interacao.Mensagem(recusa);
    return DecisaoPlano::Parar;
  }
  return DecisaoPlano::Recomecar;
}

}  // namespace tabrivo
