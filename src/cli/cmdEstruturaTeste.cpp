// tabrivoctl estrutura-teste: builds a test document tree from the clients and processes
// of the database under a chosen folder.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/EstruturaTeste.h"

namespace tabrivo::cli {

namespace {

// Only --pasta is read. Executar opens a connection and passes the folder to CriarEstruturaTeste,
// which reports through the interaction object.
class ComandoEstruturaTeste : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("pasta"), QStringLiteral("Pasta onde criar a estrutura (tem de existir)."),
                 QStringLiteral("DIR")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    // Only the option's presence is checked here; the path itself is not examined by this method.
    if (!p.isSet(QStringLiteral("pasta"))) throw ErroUso(QStringLiteral("Indique --pasta."));
    pasta_ = p.value(QStringLiteral("pasta"));
  }

  int Executar(Contexto& contexto) override {
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    const ResultadoEstruturaTeste r = CriarEstruturaTeste(ligacao, fs, contexto.interacao, pasta_);
    // The cancel message and the exit code are decided separately: any run that is not terminado
    // exits with 1, whether or not it was cancelled. The counts are printed only for a finished
    // run.
    if (r.cancelado) contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
    if (!r.terminado) return SaidaErro;
    Saida() << "Pastas criadas: " << r.pastas << "\nFicheiros escritos: " << r.ficheiros << Qt::endl;
    return SaidaSucesso;
  }

 private:
  QString pasta_;
};

const Registo<ComandoEstruturaTeste> registo(
    QStringLiteral("estrutura-teste"),
    QStringLiteral("Cria uma estrutura de pastas de documentos de teste com base nos processos existentes"),
    QStringLiteral("Em DIR, uma pasta por cliente com GERAL e uma pasta por processo, cada uma com dez "
                   "ficheiros de texto. Numa segunda execução só as pastas novas são criadas e os ficheiros "
                   "dos processos reescritos."));

}  // namespace

}  // namespace tabrivo::cli
