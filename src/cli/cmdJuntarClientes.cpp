// tabrivoctl juntar-clientes: brings the clients of chosen managers, with their processes,
// every row that belongs to them and their document folders, from another database of the
// same server into the configured database, under new codes in its numbering.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/JuntarClientes.h"

namespace tabrivo::cli {

namespace {

using namespace tabrivo::juntarclientes;

// Validates options into par_, then hands the whole merge, or its simulation, to JuntarClientes.
class ComandoJuntarClientes : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("origem"), QStringLiteral("Base de dados de origem, no mesmo servidor."),
                 QStringLiteral("BD")});
    p.addOption({QStringLiteral("gestor"), QStringLiteral("Gestor cujos clientes são juntados (pode repetir-se)."),
                 QStringLiteral("NOME")});
    p.addOption({QStringLiteral("pasta-documentos"),
                 QStringLiteral("Pasta de documentos da origem (documentos/pendentes da outra instalação); só é lida."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("pasta-temporaria"),
                 QStringLiteral("Pasta intermédia onde as pastas de cada cliente são preparadas antes de entrarem na "
                                "pasta de documentos."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("primeiro-cliente"),
                 QStringLiteral("Número do primeiro novo cliente (por omissão, o maior código de cliente + 1)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("campo-clientes"),
                 QStringLiteral("Campo de clientes onde guardar o código antigo."), QStringLiteral("C")});
    p.addOption({QStringLiteral("campo-processos"),
                 QStringLiteral("Campo de processos onde guardar o código antigo."), QStringLiteral("C")});
    p.addOption({QStringLiteral("continuar"), QStringLiteral("Continua uma junção interrompida.")});
    p.addOption({QStringLiteral("recomecar"),
                 QStringLiteral("Apaga a tabela de junção encontrada e começa uma nova junção.")});
    p.addOption({QStringLiteral("simular"),
                 QStringLiteral("Mostra o número de novos códigos, as linhas por tabela e as pastas que seriam "
                                "copiadas, sem mudar nada.")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    // --continuar and --recomecar are mutually exclusive.
    if (p.isSet(QStringLiteral("continuar")) && p.isSet(QStringLiteral("recomecar")))
      throw ErroUso(QStringLiteral("--continuar e --recomecar excluem-se."));
    // The source database and both folders are mandatory; an empty value counts as missing.
    for (const char* o : {"origem", "pasta-documentos", "pasta-temporaria"})
      if (p.value(QString::fromLatin1(o)).isEmpty()) throw ErroUso(QStringLiteral("Falta --%1.").arg(QLatin1String(o)));
    if (p.isSet(QStringLiteral("primeiro-cliente"))) {
      bool ok = false;
      // The value is trimmed before parsing, so " 42 " is accepted, while "4x" or "-1" throw
      // kPrimeiroNaoNumerico. When the option is absent, par_ keeps its own default.
      par_.primeiroCliente = p.value(QStringLiteral("primeiro-cliente")).trimmed().toLongLong(&ok);
      if (!ok || par_.primeiroCliente < 0) throw ErroUso(kPrimeiroNaoNumerico);
    }
    par_.bdOrigem = p.value(QStringLiteral("origem"));
    // Repeated --gestor values are collected in order; the list may be empty here.
    par_.gestores = p.values(QStringLiteral("gestor"));
    par_.pastaDocumentos = p.value(QStringLiteral("pasta-documentos"));
    par_.pastaTemporaria = p.value(QStringLiteral("pasta-temporaria"));
    par_.campoClientes = p.value(QStringLiteral("campo-clientes"));
    par_.campoProcessos = p.value(QStringLiteral("campo-processos"));
    par_.simular = p.isSet(QStringLiteral("simular"));
    // With neither flag, par_.anterior keeps its default; the help text says the user is then
    // asked.
    if (p.isSet(QStringLiteral("continuar"))) par_.anterior = AnteriorPlano::Continuar;
    if (p.isSet(QStringLiteral("recomecar"))) par_.anterior = AnteriorPlano::Recomecar;
  }

  // The same JuntarClientes call serves both the simulation and the real merge; par_.simular
  // chooses inside it.
  int Executar(Contexto& contexto) override {
    // The configured connection settings and the document root derived from CaminhoCentral are
    // passed to the merge.
    par_.definicoes = LigacaoBD();
    par_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    const ResultadoJuntarClientes r = JuntarClientes(ligacao, fs, contexto.interacao, par_);
    QTextStream& s = Saida();
    // Processes left without a client are listed in both modes.
    for (const QString& p : r.processosSemCliente) s << "processo deixado\t" << p << '\n';
    // The simulation report is printed only when the user did not give up. Otherwise the run falls
    // through to the exit codes below.
    if (par_.simular && !r.desistiu) {
      if (!r.juncaoEncontrada.isEmpty()) s << r.juncaoEncontrada << '\n';
      s << "clientes\t" << r.clientes << '\n' << "processos\t" << r.processos << '\n';
      s << "tabela\tlinhas\n";
      for (const ContagemTabela& t : r.tabelas) s << t.tabela << '\t' << t.linhas << '\n';
      for (const PastaCopiada& p : r.pastas) s << "pasta\t" << p.origem << '\t' << p.destino << '\n';
      s.flush();
      return SaidaSucesso;
    }
    s.flush();
    // An already finished merge succeeds silently. An unfinished merge returns SaidaErro. Only a
    // merge finished in this run prints kTerminado to the error stream.
    if (r.jaTerminada) return SaidaSucesso;
    if (!r.terminado) return SaidaErro;
    Erros() << kTerminado << Qt::endl;
    return SaidaSucesso;
  }

 private:
  ParametrosJuntarClientes par_;
};

// The help text describes the work tables, the single transaction, the log file and how an
// interrupted merge is resumed.
const Registo<ComandoJuntarClientes> registo(
    QStringLiteral("juntar-clientes"),
    QStringLiteral("Junta os clientes e processos de gestores de outra base de dados do mesmo servidor"),
    QStringLiteral("Os clientes dos gestores indicados, com os seus processos, as linhas que lhes pertencem e as suas "
                   "pastas de documentos, entram na base de dados configurada com novos códigos na sua numeração. "
                   "As linhas são preparadas e convertidas em tabelas de trabalho e as tabelas da base de dados "
                   "escritas numa só transacção; o registo da execução fica em JUNCAO_<data>.log na pasta da "
                   "aplicação. Uma junção interrompida continua com --continuar (ou recomeça com --recomecar); sem "
                   "nenhuma das duas, pergunta-se (--sim, --nao)."));

}  // namespace

}  // namespace tabrivo::cli
