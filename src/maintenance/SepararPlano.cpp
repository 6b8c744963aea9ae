/*
 * Writes and reads back the split's plan in the source. CriarPlano creates every work table under
 * its new name through plano_, fills it, records the steps "bd" and "origem" as not done, and
 * publishes the set only after all of them are written. LerPlano restores an interrupted run's
 * parameters into p_ and criada_, and EscreverListaClientes writes the chosen client codes to a
 * time-stamped text file in the application folder.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/SepararInterno.h"

// The split's plan in the source: the chosen clients and their processes, the folders to
// move, the parameters and the state, made under "_novo" names and put in place at once.

namespace tabrivo::separar::interno {

// Each of the five work tables under both its final name and its kSufixoNovo name, ten entries in
// all.
QSet<QString> Separacao::TabelasDoPlano() const {
  QSet<QString> r;
  for (const QString& t : {kClientes, kProcessos, kPastas, kParametros, kEstado}) {
    r.insert(t);
    r.insert(t + PlanoRetomavel::kSufixoNovo);
  }
  return r;
}

void Separacao::CriarPlano(const std::vector<PastaPrevista>& pastas, const QStringList& clientes) {
  plano_.PrepararNovo();
  // The plan's code columns take the types the source's own code columns have, so plan codes hold
  // any code the source holds.
  const QString tipoCli = TipoColunaCodigo(l_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const QString tipoPro = TipoColunaCodigo(l_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  const QString cli = plano_.Novo(kClientes), pro = plano_.Novo(kProcessos);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codcliente %2 not null, primary key (codcliente))")
                            .arg(cli, tipoCli));
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codprocesso %2 not null, codcliente %3 null, primary key "
                                       "(codprocesso))")
                            .arg(pro, tipoPro, tipoCli));
  // With the information split, the clients are those of the chosen managers and the processes are
  // theirs; with only the folders, the given client list is stored and the processes table stays
  // empty.
  if (p_.separarInformacao) {
    Sql s;
    s << QStringLiteral("insert into ") << cli << QStringLiteral(" (codcliente) select codcliente from clientes where gestor in ")
      << ListaGestores(p_.gestores);
    tabrivo::Executar(l_, s.texto, s.valores);
    tabrivo::Executar(l_, QStringLiteral("insert into %1 (codcliente, codprocesso) select codcliente, codprocesso from "
                                         "processos where codcliente in (select codcliente from %2)")
                              .arg(pro, cli));
  } else {
    std::vector<QVariantList> linhas;
    for (const QString& c : clientes) linhas.push_back({c});
    InserirLinhas(l_, cli, QStringLiteral("(codcliente)"), linhas);
  }
  const QString pastasNovo = plano_.Novo(kPastas);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codcliente %2 not null, estado int not null, primary key "
                                       "(codcliente))")
                            .arg(pastasNovo, tipoCli));
  std::vector<QVariantList> linhas;
  // The folder's code is the last component of its destination, e.g. ".../destino/C001" gives
  // "C001"; an invalid name outranks an existing destination, and only a folder with neither is to
  // be moved.
  for (const PastaPrevista& p : pastas)
    linhas.push_back({QFileInfo(p.destino).fileName(),
                      static_cast<int>(p.nomeInvalido ? kNomeInvalido : p.destinoExiste ? kDestinoExiste : kPorMover)});
  InserirLinhas(l_, pastasNovo, QStringLiteral("(codcliente, estado)"), linhas);
  const QString par = plano_.Novo(kParametros);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (nome varchar(20) not null, valor varchar(1000))").arg(par));
  // Parameters are name and value rows: flags are stored as 1 or 0, which LerPlano compares with
  // "1", and each manager is its own "gestor" row.
  std::vector<QVariantList> valores = {
      {QStringLiteral("bd"), p_.bdNova},
      {QStringLiteral("destino"), p_.pastaDestino},
      {QStringLiteral("raiz"), p_.raizDocumentos},
      {QStringLiteral("informacao"), p_.separarInformacao ? 1 : 0},
      {QStringLiteral("documentos"), p_.separarDocumentos ? 1 : 0},
      {QStringLiteral("criada"), p_.separarInformacao ? 1 : 0}};
  for (const QString& g : p_.gestores) valores.push_back({QStringLiteral("gestor"), g});
  InserirLinhas(l_, par, QStringLiteral("(nome, valor)"), valores);
  // Both database steps start as not done, even when the information is not split; Correr then
  // skips them by the flag, not by the state.
  plano_.CriarEstadoNovo({{QStringLiteral("bd"), 0}, {QStringLiteral("origem"), 0}});
  plano_.Publicar();
  // The new database counts as this run's own only when the information is split, matching the
  // "criada" row written above.
  criada_ = p_.separarInformacao;
  r_.clientes = ObterTotal(l_, QStringLiteral("count(*)"), kClientes).toLongLong();
  // The list file is written after the plan is published, so a failure to write it throws with the
  // plan already in place.
  if (p_.separarInformacao) EscreverListaClientes();
}

// Fields the plan does not store (simular, porResponsavelProcesso, caminhoOriginal, definicoes)
// keep the caller's values; unknown names are ignored.
void Separacao::LerPlano() {
  QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select nome, valor from ") + CitarNome(kParametros));
  // Cleared first because every "gestor" row appends to the list.
  p_.gestores.clear();
  while (q.next()) {
    const QString nome = q.value(0).toString(), valor = Texto(q.value(1));
    if (nome == QLatin1String("bd")) p_.bdNova = valor;
    else if (nome == QLatin1String("destino")) p_.pastaDestino = valor;
    else if (nome == QLatin1String("raiz")) p_.raizDocumentos = valor;
    else if (nome == QLatin1String("informacao")) p_.separarInformacao = valor == QLatin1String("1");
    else if (nome == QLatin1String("documentos")) p_.separarDocumentos = valor == QLatin1String("1");
    else if (nome == QLatin1String("criada")) criada_ = valor == QLatin1String("1");
    else if (nome == QLatin1String("gestor")) p_.gestores << valor;
  }
  r_.clientes = ObterTotal(l_, QStringLiteral("count(*)"), kClientes).toLongLong();
}

void Separacao::EscreverListaClientes() {
  // Named after the current time in ddMMyyyyhhmmss, so two runs in the same second use one name,
  // and the Truncate below overwrites the earlier list.
  const QString caminho = QDir(PastaAplicacao()).filePath(
      QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral(".txt"));
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw ErroTabrivo(QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2").arg(caminho, f.errorString()));
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // also when it was there
  QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select codcliente from ") + CitarNome(kClientes) +
                                          QStringLiteral(" order by codcliente"));
  QByteArray texto;
  while (q.next()) texto += Texto(q.value(0)).toUtf8() + "\r\n";
  // A short write counts as a failure, the same as one that returns -1.
  if (f.write(texto) != texto.size())
    throw ErroTabrivo(QStringLiteral("Não foi possível escrever o ficheiro \"%1\": %2").arg(caminho, f.errorString()));
  r_.ficheiroClientes = caminho;
}

}  // namespace tabrivo::separar::interno
