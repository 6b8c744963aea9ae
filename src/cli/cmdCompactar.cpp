// tabrivoctl compactar: closes the gaps in the client numbering, optionally merging clients
// of the same name and moving the document folders.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "maintenance/CompactarClientes.h"

namespace tabrivo::cli {

namespace {

using compactar::Anterior;
using compactar::JuntarDuplicados;

// All options are read into par_ before the login. Executar then adds the document root and the
// settings for the backup copy, and hands par_ to compactar::CompactarClientes.
class ComandoCompactar : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("juntar-duplicados"),
                 QStringLiteral("Junta os clientes com o mesmo nome na primeira ou na última ficha."),
                 QStringLiteral("primeira|ultima")});
    p.addOption({QStringLiteral("mover-pastas"), QStringLiteral("Move também as pastas de documentos.")});
    p.addOption({QStringLiteral("campo-clientes"),
                 QStringLiteral("Campo de clientes onde guardar o código antigo."), QStringLiteral("campo")});
    p.addOption({QStringLiteral("campo-processos"),
                 QStringLiteral("Campo de processos onde guardar o código antigo."),
                 QStringLiteral("campo")});
    p.addOption({QStringLiteral("continuar"), QStringLiteral("Continua uma compactação interrompida.")});
    p.addOption({QStringLiteral("recomecar"),
                 QStringLiteral("Apaga o plano de uma compactação interrompida e planeia de novo.")});
    p.addOption({QStringLiteral("ficheiro-progresso"),
                 QStringLiteral("Ficheiro onde se acrescentam as mensagens de progresso (por omissão "
                                "tabrivo_compactacao.log na pasta da aplicação)."),
                 QStringLiteral("ficheiro")});
    p.addOption({QStringLiteral("simular"),
                 QStringLiteral("Mostra os códigos antigos e novos dos clientes sem mudar nada.")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    // The base call rejects any positional argument, since compactar takes options only.
    Comando::LerArgumentos(p, argumentos);
    // The conflict is checked here, before the login, so a wrong pair of options costs no
    // password.
    if (p.isSet(QStringLiteral("continuar")) && p.isSet(QStringLiteral("recomecar")))
      throw ErroUso(QStringLiteral("--continuar e --recomecar excluem-se."));
    if (p.isSet(QStringLiteral("juntar-duplicados"))) {
      const QString j = p.value(QStringLiteral("juntar-duplicados"));
      if (j == QStringLiteral("primeira"))
        par_.juntar = JuntarDuplicados::Primeira;
      else if (j == QStringLiteral("ultima"))
        par_.juntar = JuntarDuplicados::Ultima;
      else
        throw ErroUso(QStringLiteral("--juntar-duplicados aceita primeira ou ultima."));
    }
    par_.moverPastas = p.isSet(QStringLiteral("mover-pastas"));
    par_.campoClientes = p.value(QStringLiteral("campo-clientes"));
    par_.campoProcessos = p.value(QStringLiteral("campo-processos"));
    // With neither option, anterior keeps the default of ParametrosCompactar, which the command's
    // description says leads to a question.
    if (p.isSet(QStringLiteral("continuar"))) par_.anterior = Anterior::Continuar;
    if (p.isSet(QStringLiteral("recomecar"))) par_.anterior = Anterior::Recomecar;
    par_.simular = p.isSet(QStringLiteral("simular"));
    if (p.isSet(QStringLiteral("ficheiro-progresso"))) {
      par_.ficheiroProgresso = p.value(QStringLiteral("ficheiro-progresso"));
      // An explicitly empty value, as in --ficheiro-progresso=, is refused as a usage error.
      if (par_.ficheiroProgresso.isEmpty())
        throw ErroUso(QStringLiteral("--ficheiro-progresso precisa de um ficheiro."));
    }
  }

  int Executar(Contexto& contexto) override {
    // The document root is derived from the configured central path before the connection is
    // opened.
    par_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    // This is a local copy of the settings. par_.copia points to it, and that holds because
    // CompactarClientes returns before this method does.
    const clsLigacaoBD definicoes = LigacaoBD();
    // Only a real run gets the settings for the backup copy; a simulation does not set copia here.
    if (!par_.simular) par_.copia = &definicoes;
    const compactar::ResultadoCompactar r =
        compactar::CompactarClientes(ligacao, fs, contexto.interacao, par_);
    // A simulation writes a tab-separated plan to standard output so it can be piped. Each line
    // holds the kind (juntar or cliente), the old code and the new code, followed by a count of
    // folders with another owner when there are any.
    if (par_.simular) {
      QTextStream& s = Saida();
      for (const compactar::LinhaPlano& l : r.plano)
        s << (l.juntar ? "juntar\t" : "cliente\t") << l.antigo << '\t' << l.novo << '\n';
      if (r.pastasComOutroDono > 0)
        s << "pastas com outro dono\t" << r.pastasComOutroDono << '\n';
      s.flush();
      return SaidaSucesso;
    }
    // Both outcomes exit with 1 but print different messages: desistiu for a compaction that never
    // started, cancelado for one stopped part way, which --continuar resumes.
    if (r.desistiu) {
      Erros() << "Compactação não iniciada." << Qt::endl;
      return SaidaErro;
    }
    if (r.cancelado) {
      Erros() << "Compactação interrompida; continue-a com --continuar." << Qt::endl;
      return SaidaErro;
    }
    return SaidaSucesso;
  }

 private:
  compactar::ParametrosCompactar par_;
};

const Registo<ComandoCompactar> registo(
    QStringLiteral("compactar"),
    QStringLiteral("Dá aos clientes códigos consecutivos (00001, 00002, ...) e renumera os seus processos"),
    QStringLiteral("Faz antes uma cópia da base de dados na pasta da aplicação. O progresso fica em "
                   "tabrivo_compactacao.log na pasta da aplicação (ou em --ficheiro-progresso). Uma "
                   "compactação interrompida continua com "
                   "--continuar (ou recomeça com --recomecar); sem nenhuma das duas, pergunta-se."));

}  // namespace

}  // namespace tabrivo::cli
