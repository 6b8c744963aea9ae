// tabrivoctl criar-utilizadores: the product's two server accounts, created as root.
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "dbadmin/UtilizadoresMysql.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

namespace {

const QString kServidor = QStringLiteral("servidor");
const QString kPorta = QStringLiteral("porta");
const QString kRootPasswordFicheiro = QStringLiteral("root-password-ficheiro");

class ComandoCriarUtilizadores : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({kServidor, QStringLiteral("O servidor (por omissão, %1).").arg(Predefinicoes::Servidor()),
                 QStringLiteral("servidor"), Predefinicoes::Servidor()});
    p.addOption({kPorta, QStringLiteral("A porta (por omissão, %1).").arg(Predefinicoes::Porta()),
                 QStringLiteral("porta"), Predefinicoes::Porta()});
    p.addOption(
        {kRootPasswordFicheiro,
         QStringLiteral("Lê a password de root da primeira linha deste ficheiro (sem ele, pergunta-a no "
                        "terminal)."),
         QStringLiteral("ficheiro")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    servidor_ = p.value(kServidor);
    porta_ = p.value(kPorta);
    ficheiro_ = p.value(kRootPasswordFicheiro);
    if (ficheiro_.isEmpty() && !EntradaETerminal())
      throw ErroUso(QStringLiteral("Sem terminal, indique a password de root com --root-password-ficheiro."));
  }

  int Executar(Contexto&) override {
    QString password;
    if (!ficheiro_.isEmpty()) {
      password = LerPrimeiraLinha(ficheiro_);
    } else {
      const std::optional<QString> lida = LerLinha(QStringLiteral("Password ROOT: "), /*oculta=*/true);
      if (!lida) throw ErroTabrivo(QStringLiteral("Criação dos utilizadores cancelada."));
      password = *lida;
    }
    CriarUtilizadoresMysql(servidor_, password, porta_, LerPasswordsContas(FicheiroIni));
    Saida() << "Operação efectuada com sucesso." << Qt::endl;
    return SaidaSucesso;
  }

 private:
  QString servidor_;
  QString porta_;
  QString ficheiro_;
};

const Registo<ComandoCriarUtilizadores> registo(
    QStringLiteral("criar-utilizadores"),
    QStringLiteral("Cria no servidor as contas 'tabrivo' e 'backup' com todos os privilégios"),
    QStringLiteral(
        "Entra no servidor como root e dá às contas 'tabrivo'@'%' e 'backup'@'%' todos os privilégios, "
        "com as passwords das chaves PasswordTabrivo e PasswordBackup da secção CONTAS de tabrivo.ini "
        "(ou as de origem). Pode ser repetido."));

}  // namespace

}  // namespace tabrivo::cli
