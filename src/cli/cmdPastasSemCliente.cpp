// tabrivoctl pastas-sem-cliente: lists the client folders that belong to no client (apart,
// those that must stay and why) and, with --apagar, deletes them or the ones named.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/PastasSemCliente.h"

namespace tabrivo::cli {

namespace {

// Lists the folders first and deletes only with --apagar, after a confirmation handled by
// contexto.interacao.
class ComandoPastasSemCliente : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("apagar"),
                 QStringLiteral("Apaga as pastas listadas que podem ser apagadas, ou só as PASTAs nomeadas, "
                                "com todo o seu conteúdo (pergunta antes, salvo com --sim).")});
    p.addPositionalArgument(QStringLiteral("pasta"),
                            QStringLiteral("Com --apagar, uma pasta a apagar (nome na pasta dos pendentes)."),
                            QStringLiteral("[PASTA...]"));
  }

  // Positional names are accepted only together with --apagar: "pastas-sem-cliente X" is a usage
  // error, while "pastas-sem-cliente --apagar X" keeps X in nomeadas_.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    apagar_ = p.isSet(QStringLiteral("apagar"));
    if (!argumentos.isEmpty() && !apagar_)
      throw ErroUso(QStringLiteral("As pastas nomeadas só se indicam com --apagar."));
    nomeadas_ = argumentos;
  }

  int Executar(Contexto& contexto) override {
    // The root comes from the central path of the configured connection, and the same raiz is
    // passed to both ListarPastasSemCliente and ApagarPastas so that listing and deletion walk the
    // same tree.
    const QString raiz = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    const std::vector<PastaSemCliente> pastas = ListarPastasSemCliente(ligacao, fs, raiz);

    std::vector<PastaSemCliente> livres, protegidas;
    // Each folder goes into exactly one of the two vectors, chosen by Protegida(), and each vector
    // keeps the listing's order.
    for (const PastaSemCliente& p : pastas) (p.Protegida() ? protegidas : livres).push_back(p);
    QTextStream& s = Saida();
    // Tab-separated output: "pasta", name, file count and size for each folder that can go;
    // "manter" lines add the reason as a fifth field.
    s << "Pastas sem cliente: " << livres.size() << '\n';
    for (const PastaSemCliente& p : livres)
      s << "pasta\t" << p.nome << '\t' << p.ficheiros << '\t' << p.tamanho << '\n';
    s << "Pastas a manter: " << protegidas.size() << '\n';
    for (const PastaSemCliente& p : protegidas)
      s << "manter\t" << p.nome << '\t' << p.ficheiros << '\t' << p.tamanho << '\t' << p.motivo << '\n';
    // Flushed so the whole listing is written before any refusal message or confirmation question
    // from interacao.
    s.flush();
    if (!apagar_) return SaidaSucesso;

    // Named folders: those that the listing keeps, or does not know, are refused here; the
    // engine reads the rules again before it deletes the others.
    std::vector<PastaSemCliente> apagar;
    std::vector<std::pair<QString, QString>> recusadas;
    // With no names given, every folder in the free list is a candidate.
    if (nomeadas_.isEmpty()) {
      apagar = livres;
    } else {
      // Each name is compared for exact equality, first against free folders (queued for
      // deletion), then against protected ones (refused with their reason); otherwise it is
      // refused as unknown.
      for (const QString& nome : nomeadas_) {
        const auto igual = [&nome](const PastaSemCliente& p) { return p.nome == nome; };
        if (const auto l = std::find_if(livres.begin(), livres.end(), igual); l != livres.end())
          apagar.push_back(*l);
        else if (const auto k = std::find_if(protegidas.begin(), protegidas.end(), igual);
                 k != protegidas.end())
          recusadas.push_back({nome, k->motivo});
        else
          recusadas.push_back({nome, QStringLiteral("não é uma pasta sem cliente")});
      }
      if (!recusadas.empty()) contexto.interacao.Mensagem(MensagemRecusadas(recusadas));
    }
    // Nothing to delete: the run succeeds only when no name was refused; for example, "--apagar X"
    // where X is protected ends with SaidaErro.
    if (apagar.empty()) return recusadas.empty() ? SaidaSucesso : SaidaErro;

    // Any answer other than Sim stops the run before anything is deleted.
    if (contexto.interacao.Perguntar(PerguntaApagar(apagar), Botoes::SimNao) != Resposta::Sim) {
      contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
      return SaidaErro;
    }
    QStringList nomes;
    for (const PastaSemCliente& p : apagar) nomes << p.nome;
    // Only the names are passed on, not the listed entries, so ApagarPastas works from its own
    // view of each folder.
    const ResultadoApagarPastas r = ApagarPastas(ligacao, fs, contexto.interacao, raiz, nomes);
    // Written to standard error, e.g. "Apagadas 2 de 3 pastas." when one of three fails.
    Erros() << "Apagadas " << r.apagadas.size() << " de " << nomes.size() << " pastas." << Qt::endl;
    if (r.cancelado) contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
    // SaidaErro when the run was cancelled, any folder failed, the engine refused any, or any name
    // was refused earlier; otherwise SaidaSucesso.
    return r.cancelado || !r.falhadas.isEmpty() || !r.recusadas.empty() || !recusadas.empty() ? SaidaErro
                                                                                              : SaidaSucesso;
  }

 private:
  // Set from --apagar; nomeadas_ can be non-empty only when this is true.
  bool apagar_ = false;
  QStringList nomeadas_;
};

const Registo<ComandoPastasSemCliente> registo(
    QStringLiteral("pastas-sem-cliente"),
    QStringLiteral("Lista (e com --apagar apaga) as pastas de documentos que não pertencem a nenhum cliente"),
    QStringLiteral(
        "Só o primeiro nível da pasta dos documentos pendentes: uma linha \"pasta\", nome, número de "
        "ficheiros e tamanho em bytes por pasta que pode ser apagada; depois, uma linha \"manter\" com o "
        "motivo por pasta que tem de ficar (documentos registados apontam para ela, ou há uma renumeração, "
        "compactação ou junção de clientes por terminar): essas nunca são apagadas, nem nomeadas. Uma "
        "pasta que não se consiga apagar é indicada e as outras seguem."));

}  // namespace

}  // namespace tabrivo::cli
