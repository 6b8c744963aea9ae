// tabrivoctl copiar: one dump file per database into a folder, like the backup window.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "dbadmin/CopiaSeguranca.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

namespace {

// Shared by DefinirOpcoes and LerArgumentos, so the option name cannot differ between them.
const QString kPasta = QStringLiteral("pasta");

class ComandoCopiar : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption(
        {kPasta,
         QStringLiteral("Pasta onde ficam os ficheiros (por omissão, a da chave Caminho da secção COPIAS "
                        "de tabrivo.ini)."),
         QStringLiteral("pasta")});
    p.addPositionalArgument(QStringLiteral("BD"),
                            QStringLiteral("As bases de dados a copiar, por esta ordem."),
                            QStringLiteral("BD..."));
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    // At least one database is required, and their order on the command line is kept in
    // basesDados_.
    if (argumentos.isEmpty()) throw ErroUso(QStringLiteral("Falta pelo menos uma base de dados."));
    basesDados_ = argumentos;
    pasta_ = p.value(kPasta);
  }

  int Executar(Contexto& contexto) override {
    // An empty --pasta counts as absent, so the folder from the settings file is used; when that
    // is empty too, the command fails before any copy.
    const QString pasta = pasta_.isEmpty() ? PastaCopiasOmissao(FicheiroIni) : pasta_;
    if (pasta.isEmpty())
      throw ErroTabrivo(
          QStringLiteral("Falta a pasta de destino: indique-a com --pasta ou na chave Caminho da secção "
                         "COPIAS de tabrivo.ini."));
    // The callback prints one line per database as its result arrives; its fourth argument is
    // ignored.
    const ResultadoCopia r = EfectuarCopias(
        {LigacaoBD(), basesDados_, pasta}, contexto.interacao,
        [](const QString& basedados, bool ok, const QString& erro, const QString&) {
          Saida() << "Base dados: " << basedados
                  << (ok ? QStringLiteral(" Ok.") : QStringLiteral(" Erro:") + erro) << Qt::endl;
        });
    Saida() << MensagemFimCopia(r) << Qt::endl;
    // Any failed copy gives exit code 1, even though the copies of the other databases still ran.
    return r.falhadas == 0 ? SaidaSucesso : SaidaErro;
  }

 private:
  QStringList basesDados_;
  QString pasta_;
};

const Registo<ComandoCopiar> registo(
    QStringLiteral("copiar"),
    QStringLiteral("Copia bases de dados do servidor para ficheiros de cópia (.sql)"),
    QStringLiteral(
        "Cada base de dados dá um ficheiro BD_aaaammddhhmmss.sql na pasta, feito pelo mariadb-dump (ou "
        "mysqldump) "
        "da pasta da aplicação ou do PATH, com o servidor, o utilizador e a password da ligação configurada. "
        "No nome do ficheiro, um carácter do nome da base de dados que não pode estar num nome de ficheiro "
        "(como / ou \\) ou que confunda (@, um ponto inicial) fica @ e o seu código, em hexadecimal. "
        "A cópia só recebe o seu nome quando o mariadb-dump acaba bem. "
        "Uma cópia que falha não deixa ficheiro e não pára as outras. Escreve uma linha por base de dados; o "
        "código de saída é 1 quando alguma falhou."));

}  // namespace

}  // namespace tabrivo::cli
