#include "maintenance/JuntarClientes.h"

#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "maintenance/JuntarClientesInterno.h"

// The merge's run: the checks, the question about a merge found in the target, the mapping,
// then the steps in order, each done once (the state table says which are): staging copies,
// their conversion, the folders, the publishing in one transaction, and the clean-up. A run
// stopped anywhere is continued from the step it was in.

namespace tabrivo::juntarclientes {

namespace interno {

ResultadoJuntarClientes Juncao::Executar() {
  if (p_.simular) return Simular();
  if (!VerificarPastasGestores()) return r_;
  // A long run must not lock rows it only reads.
  tabrivo::Executar(l_, QStringLiteral("set session transaction isolation level read committed"));
  log_ = std::make_unique<LogExecucao>();
  log_->Iniciar(QStringLiteral("JUNCAO_"), p_.etiquetaLog);
  r_.ficheiroLog = log_->Ficheiro();
  digitos_ = ObterTotal(l_, QStringLiteral("DigitosCodCliente"), QStringLiteral("configescritorio")).toInt();

  bool continuar = false;
  if (plano_.Existe()) {
    const bool interrompida = plano_.TemEstado();
    const DecisaoPlano d = DecidirPlanoAnterior(
        i_, p_.anterior, kContinuar, Botoes::SimNaoCancelar,
        [this, interrompida] {
          // Folders already copied into the document root belong to a merge that has not
          // written its rows yet: only continuing it gives them their records.
          return interrompida && !plano_.Feito(kPassoPublicado) &&
                 ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(kMapaClientes), QStringLiteral("Convertido = 1"))
                         .toLongLong() > 0;
        },
        QStringLiteral("A junção interrompida já copiou pastas de documentos para a pasta de documentos. Continue a "
                       "junção para a terminar."));
    if (d == DecisaoPlano::Parar) {
      r_.desistiu = true;
      return r_;
    }
    if (d == DecisaoPlano::Continuar) {
      if (!interrompida) {
        const qint64 porFazer =
            ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(kMapaClientes), QStringLiteral("Convertido = 0"))
                .toLongLong();
        i_.Mensagem(porFazer == 0 ? QStringLiteral("A junção já tinha terminado. Nada foi alterado.")
                                  : QStringLiteral("A junção encontrada não tem registo dos seus passos e não pode ser "
                                                   "continuada. Nada foi alterado; para começar uma nova junção, "
                                                   "responda Não."),
                    QString(), Icone::Informacao);
        r_.jaTerminada = porFazer == 0;
        r_.desistiu = porFazer != 0;
        return r_;
      }
      LerParametros();
      continuar = true;
    }
  }
  Log(QStringLiteral("Abrir segunda base de dados"));
  origem_ = AbrirLigacao(p_.definicoes, p_.bdOrigem);
  if (!continuar) {
    p_.primeiroCliente = PrimeiroCliente();
    if (!Verificar()) return r_;
    LerProcessosDeixados();
    CriarMapa();
  } else {
    r_.clientes = ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(kMapaClientes)).toLongLong();
    r_.processos = ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(kMapaProcessos)).toLongLong();
    LerProcessosDeixados();
  }
  for (const QString& p : r_.processosSemCliente)
    Log(QStringLiteral("Processo deixado na origem (o cliente não é juntado): ") + p);

  bool feito = true;
  if (!plano_.Feito(kPassoPublicado)) {
    if (!plano_.Feito(kPassoConvertido)) {
      if (!plano_.Feito(kPassoCopias)) feito = CriarCopias();
      feito = feito && ConverterCopias();
    }
    feito = feito && CopiarPastas() && Publicar();
  }
  if (!feito) {
    r_.cancelado = true;
    Log(QStringLiteral("Junção interrompida"));
    i_.Mensagem(QStringLiteral("Junção interrompida. A base de dados configurada não foi alterada; volte a processar "
                               "para continuar a junção."),
                QString(), Icone::Informacao);
    return r_;
  }
  LimparCopias();
  Log(QStringLiteral("Junção terminada"));
  r_.terminado = true;
  return r_;
}

}  // namespace interno

ResultadoJuntarClientes JuntarClientes(Ligacao& destino, SistemaFicheiros& fs, Interacao& interacao,
                                       const ParametrosJuntarClientes& parametros) {
  return interno::Juncao(destino, fs, interacao, parametros).Executar();
}

QStringList ListarGestoresOrigem(Ligacao& origem) {
  QStringList r;
  QSqlQuery q = Executar(origem, QStringLiteral("select distinct nome,'' from  configadvogados order by Nome"));
  while (q.next()) r << Texto(q.value(0));
  return r;
}

}  // namespace tabrivo::juntarclientes
