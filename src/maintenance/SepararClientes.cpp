/*
 * Drives one split run: Executar either previews, continues an interrupted plan found in the
 * source's work tables, or checks the request, asks for confirmation and writes a new plan, and
 * Correr then takes the steps in a fixed order. The new database is built first (the plan's step
 * "bd"), then the source is cut (step "origem"), then the folders are moved. Each database step is
 * skipped when the plan marks it done, so a continued run picks up where the last one stopped. A
 * step stopped on request keeps the plan and tells the person what state the databases are in, a
 * step that throws has that state added to its error, and the plan is deleted only after every
 * requested step has finished.
 */
#include "maintenance/SepararClientes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/SepararInterno.h"

namespace tabrivo::separar {

namespace interno {

// A preview returns before anything is written; every other path ends in Correr unless a check
// fails or the person declines.
ResultadoSeparar Separacao::Executar() {
  if (p_.simular) return Simular();
  // A long run must not lock rows it only reads.
  tabrivo::Executar(l_, QStringLiteral("set session transaction isolation level read committed"));
  // Work tables of an older run without a state of their own hold no plan to continue.
  if (plano_.Existe() && !plano_.TemEstado()) plano_.Apagar();
  bool continuar = false;
  if (plano_.Existe()) {
    // The caller's request is kept apart because LerPlano overwrites p_ with the interrupted run's
    // own parameters; it is restored only when the person starts a new run.
    ParametrosSeparar pedidos = p_;
    LerPlano();
    // The callback reports whether the source was already cut, the case the last message says can
    // only be continued.
    const DecisaoPlano d = DecidirPlanoAnterior(
        i_, pedidos.anterior,
        QStringLiteral("Existe uma separação interrompida para a base de dados \"%1\". Deseja continuar essa "
                       "separação?")
            .arg(p_.bdNova),
        Botoes::SimNao, [this] { return plano_.Feito(QStringLiteral("origem")); },
        QStringLiteral("A base de dados de origem já foi separada e faltam mover pastas de documentos. Continue a "
                       "separação para a terminar."));
    if (d == DecisaoPlano::Parar) {
      r_.desistiu = true;
      return r_;
    }
    continuar = d == DecisaoPlano::Continuar;
    if (!continuar) {
      // The source is whole: once the new run is confirmed, the plan goes, and with it the
      // new database it was building.
      if (criada_) descartar_ = p_.bdNova;
      p_ = pedidos;
      criada_ = false;
    }
  }
  if (!continuar) {
    if (!Verificar()) return r_;
    // When the information is split without the folders, CriarPlano picks the clients by manager
    // in SQL and needs no list.
    const QStringList clientes = p_.separarDocumentos || !p_.separarInformacao ? ClientesDestino() : QStringList();
    const std::vector<PastaPrevista> pastas = p_.separarDocumentos ? PrevistaPastas(clientes) : std::vector<PastaPrevista>();
    QStringList existentes;
    for (const PastaPrevista& p : pastas)
      if (p.destinoExiste) existentes << p.destino;
    QString pergunta = kConfirmar;
    // At most 20 existing destinations are listed: with 23, twenty lines are shown and then "(e
    // mais 3)".
    if (!existentes.isEmpty())
      pergunta = QStringLiteral("Estas pastas já existem no destino e não serão movidas:\n") +
                 existentes.mid(0, 20).join(QLatin1Char('\n')) +
                 (existentes.size() > 20 ? QStringLiteral("\n(e mais %1)").arg(existentes.size() - 20) : QString()) +
                 QStringLiteral("\n\n") + kConfirmar;
    if (i_.Perguntar(pergunta, Botoes::SimNao) != Resposta::Sim) {
      i_.Mensagem(kCancelada, QString(), Icone::Informacao);
      r_.desistiu = true;
      return r_;
    }
    if (!descartar_.isEmpty() && ExisteBaseDados(l_, descartar_))
      tabrivo::Executar(l_, QStringLiteral("drop database ") + CitarNome(descartar_));
    // The old plan goes before the new one is made, so the work tables never mix two runs.
    plano_.Apagar();
    CriarPlano(pastas, clientes);
  }
  Correr();
  return r_;
}

namespace {

// Whether the database may be there, for a message after a failure (which may have been
// the connection's own): when it cannot be told, it is named as left behind.
bool ExisteDepoisDeErro(Ligacao& l, const QString& bd) {
  try {
    return ExisteBaseDados(l, bd);
  } catch (const ErroTabrivo&) {
    return true;
  }
}

}  // namespace

void Separacao::Correr() {
  const QString origem = BdOrigem(), nova = p_.bdNova;
  auto interrompida = [&](const QString& estado) {
    r_.cancelado = true;
    i_.Mensagem(QStringLiteral("Separação interrompida. ") + estado +
                    QStringLiteral(" Volte a confirmar a separação para a continuar."),
                QString(), Icone::Informacao);
  };
  if (p_.separarInformacao && !plano_.Feito(QStringLiteral("bd"))) {
    bool feito = false;
    try {
      // CopiaCancelada is swallowed on purpose: feito stays false and the run is reported as
      // interrupted, not failed.
      feito = ConstruirNova();
    } catch (const CopiaCancelada&) {
    } catch (const ErroTabrivo& e) {
      throw ErroTabrivo(e.Descricao() + QStringLiteral("\r\nA base de dados de origem \"%1\" não foi alterada. ")
                                            .arg(origem) +
                            (ExisteDepoisDeErro(l_, nova)
                                 ? QStringLiteral("A base de dados \"%1\" ficou criada e incompleta; volte a "
                                                  "confirmar a separação para a refazer.")
                                       .arg(nova)
                                 : QStringLiteral("A base de dados \"%1\" não foi criada.").arg(nova)),
                        e.Numero());
    }
    if (!feito) {
      interrompida(QStringLiteral("A base de dados de origem \"%1\" não foi alterada; a base de dados \"%2\" "
                                  "está incompleta.")
                       .arg(origem, nova));
      return;
    }
  }
  // Runs only after the new database step is done or marked done, so the source is never cut
  // before its copy exists.
  if (p_.separarInformacao && !plano_.Feito(QStringLiteral("origem"))) {
    bool feito = false;
    try {
      feito = CortarOrigem();
    } catch (const ErroTabrivo& e) {
      throw ErroTabrivo(e.Descricao() +
                            QStringLiteral("\r\nA base de dados de origem \"%1\" não foi alterada. A base de dados "
                                           "\"%2\" está completa, com os clientes dos gestores escolhidos; volte a "
                                           "confirmar a separação para retirar esses clientes da origem.")
                                .arg(origem, nova),
                        e.Numero());
    }
    if (!feito) {
      interrompida(QStringLiteral("A base de dados de origem \"%1\" não foi alterada; a base de dados \"%2\" "
                                  "está completa.")
                       .arg(origem, nova));
      return;
    }
  }
  if (p_.separarDocumentos) {
    bool feito = false;
    try {
      feito = MoverPastas();
    } catch (const ErroTabrivo& e) {
      throw ErroTabrivo(e.Descricao() +
                            (p_.separarInformacao
                                 ? QStringLiteral("\r\nAs bases de dados já estão separadas (\"%1\" tem os clientes "
                                                  "dos gestores escolhidos, \"%2\" já não os tem). ")
                                       .arg(nova, origem)
                                 : QStringLiteral("\r\n")) +
                            QStringLiteral("Faltam mover pastas de documentos; volte a confirmar a separação para "
                                           "continuar."),
                        e.Numero());
    }
    // Counted from the plan's folder table, so folders that failed in an earlier interrupted run
    // count as well.
    r_.errosPastas = ObterTotal(l_, QStringLiteral("count(*)"), kPastas, QStringLiteral("estado = ?"), {static_cast<int>(kErro)}).toLongLong();
    if (!feito) {
      interrompida(p_.separarInformacao ? QStringLiteral("As bases de dados já estão separadas; faltam mover pastas "
                                                         "de documentos.")
                                        : QStringLiteral("Faltam mover pastas de documentos."));
      return;
    }
  }
  // Only reached when no step was stopped; a stopped or failed step returns or throws before this,
  // keeping the plan for a continuation.
  plano_.Apagar();
  if (r_.errosPastas > 0) i_.Mensagem(kErrosPastas, QString(), Icone::Informacao);
  i_.Mensagem(kTerminado, QString(), Icone::Informacao);
  r_.terminado = true;
}

}  // namespace interno

ResultadoSeparar SepararClientes(Ligacao& origem, SistemaFicheiros& fs, Interacao& interacao,
                                 const ParametrosSeparar& parametros) {
  return interno::Separacao(origem, fs, interacao, parametros).Executar();
}

// Tries tabrivomy2, tabrivomy3 and so on against one listing of the server; with tabrivomy2 and
// tabrivomy3 taken it returns tabrivomy4.
QString ProporNomeBaseDados(const clsLigacaoBD& definicoes) {
  const QStringList bases = ListarBasesDados(definicoes);
  for (int n = 2;; ++n) {
    const QString nome = QStringLiteral("tabrivomy%1").arg(n);
    if (!ExisteNaColeccao(bases, nome)) return nome;
  }
}

// Each name appears once, sorted; only the first column of the query is read.
QStringList ListarGestores(Ligacao& origem) {
  QStringList r;
  QSqlQuery q = Executar(origem, QStringLiteral("select distinct nome,'' from  configadvogados order by Nome"));
  while (q.next()) r << Texto(q.value(0));
  return r;
}

}  // namespace tabrivo::separar
