// tabrivoctl verificar: the installation's health check, read-only. Exit code 0 when it
// finds no fault, 1 when it finds one (or fails), 2 on a usage error.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/VerificarInstalacao.h"

namespace tabrivo::cli {

namespace {

class ComandoVerificar : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("formato"),
                 QStringLiteral("Forma da lista: texto (por omissão), tsv (uma linha por achado, separada por "
                                "tabulações, com cabeçalho) ou json."),
                 QStringLiteral("texto|tsv|json")});
    p.addOption({QStringLiteral("ficheiros"),
                 QStringLiteral("Lista também cada ficheiro que nenhum documento registado indica.")});
  }

  // The format defaults to "texto" when the option is not given; any other value than texto, tsv
  // or json, such as "csv", is a usage error.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    formato_ = p.isSet(QStringLiteral("formato")) ? p.value(QStringLiteral("formato")) : QStringLiteral("texto");
    if (formato_ != QLatin1String("texto") && formato_ != QLatin1String("tsv") && formato_ != QLatin1String("json"))
      throw ErroUso(QStringLiteral("--formato aceita texto, tsv ou json, não \"%1\".").arg(formato_));
    parametros_.listarFicheiros = p.isSet(QStringLiteral("ficheiros"));
  }

  // The documents root is set only at run time, from the central path of the configured
  // connection.
  int Executar(Contexto& contexto) override {
    parametros_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    const ResultadoVerificar r = VerificarInstalacao(ligacao, contexto.interacao, parametros_);
    QTextStream& s = Saida();
    // All three forms render the same ResultadoVerificar; only the layout changes.
    if (formato_ == QLatin1String("tsv"))
      s << AchadosTsv(r);
    else if (formato_ == QLatin1String("json"))
      s << AchadosJson(r);
    else
      s << AchadosTexto(r);
    // Flushed so the findings are out before the cancellation message.
    s.flush();
    if (r.cancelado) contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
    // Exit 1 when the check was cancelled or Problemas() counts at least one problem, and 0
    // otherwise.
    return r.cancelado || r.Problemas() > 0 ? SaidaErro : SaidaSucesso;
  }

 private:
  // Checked against the three accepted forms in LerArgumentos; parametros_ is completed in two
  // steps, with listarFicheiros there and raizDocumentos in Executar.
  QString formato_;
  ParametrosVerificar parametros_;
};

const Registo<ComandoVerificar> registo(
    QStringLiteral("verificar"),
    QStringLiteral("Verifica a instalação (base de dados e pasta de documentos) sem mudar nada"),
    QStringLiteral(
        "Lê as tabelas de códigos e percorre a pasta dos documentos pendentes, e lista por achado o tipo, a "
        "tabela ou pasta, o código e quantas linhas ou ficheiros são: linhas sem cliente ou sem processo, "
        "processos sem cliente, códigos repetidos, contas e notas sem registo, linhas sem cabeçalho, documentos "
        "sem ficheiro, pastas sem cliente, pastas de processo noutro cliente, códigos que não podem ser pastas "
        "ou demasiado longos, execuções por terminar e códigos fora da numeração registada. Os ficheiros que "
        "nenhum documento indica são contados por pasta (só informação; --ficheiros lista-os). Termina com 0 "
        "quando não encontra nenhum problema, 1 quando encontra."));

}  // namespace

}  // namespace tabrivo::cli
