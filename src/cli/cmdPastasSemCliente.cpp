// tabrivoctl pastas-sem-cliente: lists the client folders that belong to no client and,
// with --apagar, deletes them.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/PastasSemCliente.h"

namespace tabrivo::cli {

namespace {

class ComandoPastasSemCliente : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("apagar"),
                 QStringLiteral("Apaga as pastas listadas, com todo o seu conteúdo (pergunta antes, "
                                "salvo com --sim).")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    apagar_ = p.isSet(QStringLiteral("apagar"));
  }

  int Executar(Contexto& contexto) override {
    const QString raiz = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    SistemaFicheiros fs;
    const std::vector<PastaSemCliente> pastas = ListarPastasSemCliente(ligacao, fs, raiz);

    QTextStream& s = Saida();
    s << "Pastas sem cliente: " << pastas.size() << '\n';
    for (const PastaSemCliente& p : pastas)
      s << "pasta\t" << p.nome << '\t' << p.ficheiros << '\t' << p.tamanho << '\n';
    s.flush();
    if (!apagar_ || pastas.empty()) return SaidaSucesso;

    if (contexto.interacao.Perguntar(PerguntaApagar(pastas), Botoes::SimNao) != Resposta::Sim) {
      contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
      return SaidaErro;
    }
    QStringList nomes;
    for (const PastaSemCliente& p : pastas) nomes << p.nome;
    const ResultadoApagarPastas r = ApagarPastas(fs, contexto.interacao, raiz, nomes);
    Erros() << "Apagadas " << r.apagadas.size() << " de " << nomes.size() << " pastas." << Qt::endl;
    if (r.cancelado) contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
    return r.cancelado || !r.falhadas.isEmpty() ? SaidaErro : SaidaSucesso;
  }

 private:
  bool apagar_ = false;
};

const Registo<ComandoPastasSemCliente> registo(
    QStringLiteral("pastas-sem-cliente"),
    QStringLiteral("Lista (e com --apagar apaga) as pastas de documentos que não pertencem a nenhum cliente"),
    QStringLiteral(
        "Só o primeiro nível da pasta dos documentos pendentes: uma linha \"pasta\", nome, número de "
        "ficheiros e tamanho em bytes por pasta. Uma pasta que não se consiga apagar é indicada e as "
        "outras seguem."));

}  // namespace

}  // namespace tabrivo::cli
