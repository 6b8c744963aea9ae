// tabrivoctl repor: a dump file becomes a new database, like the restore window.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "dbadmin/ComandosCopia.h"
#include "dbadmin/ReposicaoCopia.h"
#include "foundation/clsLigacaoBD.h"

namespace tabrivo::cli {

namespace {

// The option names are shared by DefinirOpcoes and LerArgumentos.
const QString kBd = QStringLiteral("bd");
const QString kFicheiro = QStringLiteral("ficheiro");

class ComandoRepor : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({kBd, QStringLiteral("A base de dados a criar (não pode existir)."), QStringLiteral("nome")});
    p.addOption({kFicheiro, QStringLiteral("O ficheiro de cópia a carregar."), QStringLiteral("ficheiro")});
  }

  // --bd only has to be present, while --ficheiro must have a non-empty value; the values are read
  // first and checked afterwards.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    basedados_ = p.value(kBd);
    ficheiro_ = p.value(kFicheiro);
    if (!p.isSet(kBd)) throw ErroUso(QStringLiteral("Falta --bd."));
    if (ficheiro_.isEmpty()) throw ErroUso(QStringLiteral("Falta --ficheiro."));
  }

  // CriarReporBaseDados checks the file, creates the database and loads it, and throws on any
  // failure, so the closing message is printed only after a complete load.
  int Executar(Contexto& contexto) override {
    CriarReporBaseDados(LigacaoBD(), basedados_, ficheiro_, &contexto.interacao);
    Saida() << MensagemFimReposicao(QString()) << Qt::endl;
    return SaidaSucesso;
  }

 private:
  QString basedados_;
  QString ficheiro_;
};

// Static registration under the name "repor"; the help text describes the checks and what is left
// behind when the load fails.
const Registo<ComandoRepor> registo(
    QStringLiteral("repor"), QStringLiteral("Cria uma base de dados nova a partir de um ficheiro de cópia"),
    QStringLiteral(
        "Verifica primeiro o ficheiro (tem de existir, começar pelo cabeçalho do mariadb-dump ou do "
        "mysqldump e não mudar para outra base de dados com USE ou CREATE DATABASE). Depois cria a base de "
        "dados com o mariadb (ou mysql) da pasta da aplicação ou do PATH e carrega nela o ficheiro, no "
        "servidor da ligação configurada. Se a base de dados já existir, nada é carregado; se o "
        "carregamento falhar, a base de dados fica criada e incompleta, e a mensagem di-lo."));

}  // namespace

}  // namespace tabrivo::cli
