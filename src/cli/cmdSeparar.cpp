// tabrivoctl separar: takes the clients of one or more managers, with everything that belongs
// to them, out of the configured database into a new database, and their document folders
// into another folder tree.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/SepararClientes.h"

namespace tabrivo::cli {

namespace {

// Only checks and translates the options into par_; all separation work happens in
// separar::SepararClientes.
class ComandoSeparar : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("bd-nova"), QStringLiteral("Nova base de dados (não pode existir, salvo com "
                                                           "--sem-informacao)."),
                 QStringLiteral("nome")});
    p.addOption({QStringLiteral("pasta-destino"), QStringLiteral("Directoria de documentos de destino (tem de existir)."),
                 QStringLiteral("pasta")});
    p.addOption({QStringLiteral("gestor"), QStringLiteral("Gestor cujos clientes saem (pode repetir-se)."),
                 QStringLiteral("nome")});
    p.addOption({QStringLiteral("sem-informacao"),
                 QStringLiteral("Só move as pastas dos clientes que a base de dados --bd-nova já tem.")});
    p.addOption({QStringLiteral("sem-documentos"), QStringLiteral("Não move pastas de documentos.")});
    p.addOption({QStringLiteral("continuar"), QStringLiteral("Continua uma separação interrompida.")});
    p.addOption({QStringLiteral("recomecar"),
                 QStringLiteral("Abandona uma separação interrompida (antes de a origem ser cortada) e começa de novo.")});
    p.addOption({QStringLiteral("simular"),
                 QStringLiteral("Mostra, por tabela, as linhas que vão para a nova base de dados e as que ficam, e "
                                "as pastas que seriam movidas, sem mudar nada.")});
  }

  // Pairs that exclude each other are refused first: --continuar with --recomecar, and
  // --sem-informacao with --sem-documentos, which together would leave nothing to do; then
  // --bd-nova and --pasta-destino must each be present and non-empty.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    if (p.isSet(QStringLiteral("continuar")) && p.isSet(QStringLiteral("recomecar")))
      throw ErroUso(QStringLiteral("--continuar e --recomecar excluem-se."));
    if (p.isSet(QStringLiteral("sem-informacao")) && p.isSet(QStringLiteral("sem-documentos")))
      throw ErroUso(QStringLiteral("--sem-informacao e --sem-documentos excluem-se: não ficaria nada a fazer."));
    if (!p.isSet(QStringLiteral("bd-nova")) || p.value(QStringLiteral("bd-nova")).isEmpty())
      throw ErroUso(QStringLiteral("Falta --bd-nova."));
    if (!p.isSet(QStringLiteral("pasta-destino")) || p.value(QStringLiteral("pasta-destino")).isEmpty())
      throw ErroUso(QStringLiteral("Falta --pasta-destino."));
    par_.bdNova = p.value(QStringLiteral("bd-nova"));
    par_.pastaDestino = p.value(QStringLiteral("pasta-destino"));
    par_.gestores = p.values(QStringLiteral("gestor"));
    // The negative flags become positive fields, so with neither flag both information and
    // documents are separated.
    par_.separarInformacao = !p.isSet(QStringLiteral("sem-informacao"));
    par_.separarDocumentos = !p.isSet(QStringLiteral("sem-documentos"));
    par_.simular = p.isSet(QStringLiteral("simular"));
    // With neither flag, par_.anterior keeps the default from ParametrosSeparar; according to the
    // help text, the user is then asked.
    if (p.isSet(QStringLiteral("continuar"))) par_.anterior = AnteriorPlano::Continuar;
    if (p.isSet(QStringLiteral("recomecar"))) par_.anterior = AnteriorPlano::Recomecar;
  }

  int Executar(Contexto& contexto) override {
    // The connection settings and the documents root are filled in only here, so par_ is complete
    // just before it reaches SepararClientes.
    par_.definicoes = LigacaoBD();
    par_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    const separar::ResultadoSeparar r = separar::SepararClientes(ligacao, fs, contexto.interacao, par_);
    // When the user gave up or the run was cancelled, it ends with SaidaErro and nothing is
    // printed here.
    if (r.desistiu || r.cancelado) return SaidaErro;
    // Simulation output: the table lines only when information is being separated, then the client
    // count, then one line per planned folder; an invalid name is reported before an existing
    // destination, so a folder with both problems prints "pasta com nome inválido".
    if (par_.simular) {
      QTextStream& s = Saida();
      if (par_.separarInformacao) {
        s << "tabela\tnova\tfica\n";
        for (const separar::ContagemTabela& t : r.tabelas) s << t.tabela << '\t' << t.novas << '\t' << t.ficam << '\n';
      }
      s << "clientes\t" << r.clientes << '\n';
      for (const separar::PastaPrevista& p : r.pastas)
        s << (p.nomeInvalido ? "pasta com nome inválido\t" : p.destinoExiste ? "pasta com destino existente\t" : "pasta\t")
          << p.origem << '\t' << p.destino << '\n';
      s.flush();
      return SaidaSucesso;
    }
    // In a real run only the folder errors decide the exit code; for example, errosPastas equal to
    // 1 gives SaidaErro.
    return r.errosPastas > 0 ? SaidaErro : SaidaSucesso;
  }

 private:
  // Filled in two steps: the options in LerArgumentos and the connection and root in Executar.
  separar::ParametrosSeparar par_;
};

// Static registration under the name "separar"; --sim and --nao, named in the help text, answer
// the confirmation.
const Registo<ComandoSeparar> registo(
    QStringLiteral("separar"),
    QStringLiteral("Separa os clientes de um ou mais gestores para uma nova base de dados e outra directoria"),
    QStringLiteral("A nova base de dados é criada e verificada antes de a origem perder alguma linha; a origem é "
                   "cortada numa só transacção e as pastas movidas no fim. Uma separação interrompida continua "
                   "com --continuar (ou recomeça com --recomecar, enquanto a origem não foi cortada); sem nenhuma das "
                   "duas, pergunta-se. A confirmação responde-se com --sim ou --nao."));

}  // namespace

}  // namespace tabrivo::cli
