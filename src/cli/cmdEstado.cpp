// tabrivoctl estado: the connection settings, the server, the counts and the document root.
#include <QFileInfo>
#include <QSqlQuery>

#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

namespace {

class ComandoEstado : public Comando {
 public:
  int Executar(Contexto&) override {
    const clsLigacaoBD& definicoes = LigacaoBD();
    // Without its settings file the connection would be tried with the built-in values:
    // the file looked for is named instead.
    if (!QFileInfo::exists(FicheiroIni))
      throw ErroTabrivo(QStringLiteral("O ficheiro de definições %1 não existe. Crie-o com \"tabrivoctl ligacao "
                                       "definir CHAVE VALOR\", ou indique a pasta onde está com a variável "
                                       "TABRIVO_PASTA.")
                            .arg(FicheiroIni));
    // The settings first, so they are there to read when the connection fails.
    EscreverDefinicoesLigacao(definicoes);

    Ligacao ligacao = AbrirLigacao(definicoes);
    QString versao;
    {
      QSqlQuery q = tabrivo::Executar(ligacao, QStringLiteral("select version()"));
      if (q.next()) versao = q.value(0).toString();
    }
    Saida() << "Versão do servidor: " << versao << '\n'
            << "Clientes: "
            << ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes")).toLongLong()
            << '\n'
            << "Processos: "
            << ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("processos")).toLongLong()
            << '\n';

    const QString raiz = SistemaFicheiros::RaizDocumentos(definicoes.CaminhoCentral());
    Saida() << "Raiz dos documentos: " << raiz << '\n'
            << "Raiz dos documentos existe: "
            << (SistemaFicheiros().ExistePasta(raiz) ? QStringLiteral("sim") : QStringLiteral("não"))
            << Qt::endl;
    return SaidaSucesso;
  }
};

const Registo<ComandoEstado> registo(
    QStringLiteral("estado"),
    QStringLiteral("Mostra a ligação configurada, o servidor, os totais de clientes e processos e a raiz dos "
                   "documentos"),
    QStringLiteral("A password da base de dados nunca é mostrada. Se o servidor não responder, o erro do "
                   "controlador vai para a saída de erros e o código de saída é 1."));

}  // namespace

}  // namespace tabrivo::cli
