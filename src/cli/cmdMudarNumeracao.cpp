// tabrivoctl mudar-numeracao: converts the installation from the old numbering to the new
// one, database and document folders together.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "maintenance/MudarNumeracao.h"

namespace tabrivo::cli {

namespace {

using Anterior = ParametrosMudarNumeracao::Anterior;

// Prints the plan as tab-separated lines. The continuation header comes first, and process lines
// also carry the old and new client codes.
void EscreverPlano(const PlanoNumeracao& plano) {
  QTextStream& s = Saida();
  if (plano.continuacao) s << "Continuação de uma conversão interrompida\n";
  s << "Clientes a converter: " << plano.clientes.size() << '\n';
  for (const auto& l : plano.clientes) s << "cliente\t" << l.antigo << '\t' << l.novo << '\n';
  s << "Processos a converter: " << plano.processos.size() << '\n';
  for (const auto& l : plano.processos)
    s << "processo\t" << l.antigo << '\t' << l.novo << '\t' << l.clienteAntigo << '\t' << l.clienteNovo << '\n';
  s << "Linhas a mudar por tabela:\n";
  for (const auto& [campo, n] : plano.linhas) s << "linhas\t" << campo << '\t' << n << '\n';
  s << "Pastas a mudar: " << plano.pastas.size() << '\n';
  for (const QString& p : plano.pastas) s << "pasta\t" << p << '\n';
  s.flush();
}

class ComandoMudarNumeracao : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("digitos-cliente"), QStringLiteral("Dígitos do novo código de cliente."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("digitos-processo"), QStringLiteral("Dígitos da sequência do processo."),
                 QStringLiteral("M")});
    p.addOption({QStringLiteral("campo-clientes"),
                 QStringLiteral("Campo de clientes onde guardar o código antigo."), QStringLiteral("campo")});
    p.addOption({QStringLiteral("campo-processos"),
                 QStringLiteral("Campo de processos onde guardar o código antigo."), QStringLiteral("campo")});
    p.addOption({QStringLiteral("continuar"), QStringLiteral("Continua uma conversão interrompida.")});
    p.addOption({QStringLiteral("recomecar"),
                 QStringLiteral("Apaga o plano de uma conversão interrompida e planeia de novo.")});
    p.addOption({QStringLiteral("simular"),
                 QStringLiteral("Mostra o plano (códigos, linhas por tabela, pastas) sem mudar nada.")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    // Both digit counts are mandatory, and --continuar and --recomecar are mutually exclusive.
    if (!p.isSet(QStringLiteral("digitos-cliente")) || !p.isSet(QStringLiteral("digitos-processo")))
      throw ErroUso(QStringLiteral("Indique --digitos-cliente e --digitos-processo."));
    if (p.isSet(QStringLiteral("continuar")) && p.isSet(QStringLiteral("recomecar")))
      throw ErroUso(QStringLiteral("--continuar e --recomecar excluem-se."));
    par_.digitosCliente = p.value(QStringLiteral("digitos-cliente"));
    par_.digitosProcesso = p.value(QStringLiteral("digitos-processo"));
    // n is only scratch space for LerDigitosNumeracao. par_ keeps the strings, and the parsed
    // numbers are discarded here.
    int n = 0;
    // The error text states the accepted range, 0 to 30, for either option.
    if (!LerDigitosNumeracao(par_.digitosCliente, n))
      throw ErroUso(QStringLiteral("--digitos-cliente tem de ser um número de 0 a 30."));
    if (!LerDigitosNumeracao(par_.digitosProcesso, n))
      throw ErroUso(QStringLiteral("--digitos-processo tem de ser um número de 0 a 30."));
    par_.campoClientes = p.value(QStringLiteral("campo-clientes"));
    par_.campoProcessos = p.value(QStringLiteral("campo-processos"));
    // With neither flag, par_.anterior keeps its default; the help text says the user is then
    // asked.
    if (p.isSet(QStringLiteral("continuar"))) par_.anterior = Anterior::Continuar;
    if (p.isSet(QStringLiteral("recomecar"))) par_.anterior = Anterior::Recomecar;
    par_.simular = p.isSet(QStringLiteral("simular"));
  }

  int Executar(Contexto& contexto) override {
    par_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    // A simulation runs MudarNumeracao without a log and prints its plan, followed by the folders
    // it would skip.
    if (par_.simular) {
      const ResultadoMudarNumeracao r = MudarNumeracao(ligacao, fs, contexto.interacao, par_);
      EscreverPlano(r.plano);
      QTextStream& s = Saida();
      for (const QString& c : r.pastasIgnoradas) s << "pasta ignorada\t" << c << '\n';
      s.flush();
      return SaidaSucesso;
    }
    // The log is started before the conversion and handed over through par_.log. It must therefore
    // live until MudarNumeracao returns, and it is closed right after.
    LogExecucao log;
    log.Iniciar(QStringLiteral("MUDANUMERACAO_"));
    par_.log = &log;
    const ResultadoMudarNumeracao r = MudarNumeracao(ligacao, fs, contexto.interacao, par_);
    log.Terminar();
    // A cancelled conversion points the user to --continuar. Otherwise the exit code follows
    // r.terminado.
    if (r.cancelado) {
      Erros() << "Conversão interrompida; continue-a com --continuar." << Qt::endl;
      return SaidaErro;
    }
    return r.terminado ? SaidaSucesso : SaidaErro;
  }

 private:
  ParametrosMudarNumeracao par_;
};

// The help text names the MUDANUMERACAO_<data>.log file and the continue or restart choice.
const Registo<ComandoMudarNumeracao> registo(
    QStringLiteral("mudar-numeracao"),
    QStringLiteral("Converte os códigos de clientes e processos da numeração antiga para a nova"),
    QStringLiteral("Base de dados e pastas de documentos mudam juntas; o registo da execução fica em "
                   "MUDANUMERACAO_<data>.log na pasta da aplicação. Uma conversão interrompida continua com "
                   "--continuar (ou recomeça com --recomecar); sem nenhuma das duas, pergunta-se."));

}  // namespace

}  // namespace tabrivo::cli
