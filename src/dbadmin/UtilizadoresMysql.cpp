/*
 * Creates the program's two server accounts over a root connection. Each password comes from an
 * encrypted key in the ini file, or from the built-in default when the key is absent. Every
 * existence check and question comes before any statement that changes the server, so a refusal
 * changes nothing. The accounts are then created or altered and granted all privileges.
 * LiteralTexto quotes names and passwords for the SQL text according to the session's sql_mode.
 */
#include "dbadmin/UtilizadoresMysql.h"

#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/Predefinicoes.h"
#include "foundation/modADO.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"

namespace tabrivo {

namespace {

const QString kSeccao = QStringLiteral("CONTAS");
const QString kDireitos = QStringLiteral("ALL PRIVILEGES ON *.*");
const QString kCancelada =
    QStringLiteral("Criação dos utilizadores cancelada: nada foi alterado no servidor.");

ContaServidor Conta(const QString& ficheiroIni, const QString& utilizador, const QString& chave,
                    const QString& omissao) {
  // The host is always "%", and the password starts as the default. A key present in the ini file
  // replaces it with its decrypted value, and origem records which of the two was used.
  ContaServidor c{utilizador, QStringLiteral("%"), omissao, QString(), chave, omissao};
  QString valor;
  if (LerIni(ficheiroIni, kSeccao, chave, valor)) {
    c.password = Desencriptar(valor);
    c.origem = QStringLiteral("a da chave %1 da secção %2 de tabrivo.ini").arg(chave, kSeccao);
  } else {
    c.origem = QStringLiteral("a de origem do programa (a secção %1 de tabrivo.ini não tem a chave %2)")
                   .arg(kSeccao, chave);
  }
  return c;
}

enum class Accao { Criar, MudarPassword, ManterPassword };

bool ExisteConta(Ligacao& root, const ContaServidor& c) {
  // The values are passed as bound placeholders, and "=" is used rather than LIKE, so the host "%"
  // is matched as the literal text and not as a wildcard.
  QSqlQuery q = Executar(root, QStringLiteral("select count(*) from mysql.user where user = ? and host = ?"),
                         {c.utilizador, c.maquina});
  return q.next() && q.value(0).toLongLong() > 0;
}

QString ContaSql(Ligacao& root, const ContaServidor& c) {
  // Both parts are quoted and escaped, so a name such as o'x becomes 'o''x'@'%'. Nome() is used
  // for messages only, while SQL statements use this form.
  return LiteralTexto(root, c.utilizador) + QLatin1Char('@') + LiteralTexto(root, c.maquina);
}

}  // namespace

QString ContaServidor::Nome() const { return QStringLiteral("'%1'@'%2'").arg(utilizador, maquina); }

std::vector<ContaServidor> ContasProduto(const QString& ficheiroIni) {
  return {Conta(ficheiroIni, QStringLiteral("tabrivo"), QStringLiteral("PasswordTabrivo"),
                Predefinicoes::PasswordBD()),
          Conta(ficheiroIni, QStringLiteral("backup"), QStringLiteral("PasswordBackup"),
                Predefinicoes::PasswordBackup())};
}

void GuardarPasswordsContas(const QString& ficheiroIni, const std::vector<ContaServidor>& contas,
                            Interacao* aviso) {
  // Accounts with an empty chave are not stored, and each password is encrypted before it is
  // written.
  for (const ContaServidor& c : contas)
    if (!c.chave.isEmpty()) EscreverIni(ficheiroIni, kSeccao, c.chave, Encriptar(c.password), aviso);
}

QStringList DescreverContas(const std::vector<ContaServidor>& contas) {
  QStringList r;
  for (const ContaServidor& c : contas) {
    // The "%" host is described in words; any other host is shown as it is.
    const QString maquina =
        c.maquina == QLatin1String("%") ? QStringLiteral("a partir de qualquer máquina") : c.maquina;
    QString linha = QStringLiteral(
                        "%1 (%2): todos os privilégios em todas as bases de dados (%3), com o direito de os "
                        "dar a outros (WITH GRANT OPTION). Password: %4.")
                        .arg(c.Nome(), maquina, kDireitos, c.origem);
    if (c.PasswordDeOrigem())
      linha += QStringLiteral(" ATENÇÃO: é a password de origem do programa, conhecida de quem o tenha.");
    r << linha;
  }
  return r;
}

QString LiteralTexto(Ligacao& ligacao, const QString& texto) {
  // sql_mode is read again on every call. Under NO_BACKSLASH_ESCAPES a backslash is taken
  // literally, so doubling it would add a character. For example, a\b'c becomes 'a\\b''c' normally
  // and 'a\b''c' under that mode.
  QSqlQuery q = Executar(ligacao, QStringLiteral("select @@session.sql_mode"));
  const bool barraLiteral =
      q.next() && q.value(0)
                      .toString()
                      .split(QLatin1Char(','))
                      .contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
  QString r;
  r.reserve(texto.size() + 2);
  r += QLatin1Char('\'');
  for (const QChar c : texto) {
    if (c == QLatin1Char('\''))
      r += QStringLiteral("''");
    else if (c == QLatin1Char('\\') && !barraLiteral)
      r += QStringLiteral("\\\\");
    else
      r += c;
  }
  r += QLatin1Char('\'');
  return r;
}

ResultadoContas CriarUtilizadoresMysql(const ParametrosContas& p, Interacao& interacao) {
  // A local copy is passed, so whatever AbrirLigacao does with the port leaves p untouched.
  QString porta = p.porta;
  Ligacao root =
      AbrirLigacao(p.servidor, QStringLiteral("mysql"), QStringLiteral("root"), p.passwordRoot, porta);

  // Every question first: a refusal leaves the server as it was.
  std::vector<Accao> accoes;
  // accoes is filled in step with p.contas, and the loops below index both with the same i.
  for (const ContaServidor& c : p.contas) {
    if (!ExisteConta(root, c)) {
      accoes.push_back(Accao::Criar);
      continue;
    }
    const Resposta r = interacao.Perguntar(
        QStringLiteral("A conta %1 já existe no servidor. Mudar a password dela para %2?\n\n"
                       "Não: a conta fica com a password que tem e recebe só os privilégios.")
            .arg(c.Nome(), c.origem),
        Botoes::SimNaoCancelar);
    if (r == Resposta::Cancelar) throw ErroTabrivo(kCancelada);
    accoes.push_back(r == Resposta::Sim ? Accao::MudarPassword : Accao::ManterPassword);
  }
  QStringList deOrigem;
  // Only accounts whose password is about to be set (created or changed) and is still the
  // program's default are warned about. With both of them, the question reads "'tabrivo'@'%' e de
  // 'backup'@'%'".
  for (size_t i = 0; i < p.contas.size(); ++i)
    if (accoes[i] != Accao::ManterPassword && p.contas[i].PasswordDeOrigem()) deOrigem << p.contas[i].Nome();
  // Any answer other than Sim cancels the run before a single change is made.
  if (!deOrigem.isEmpty() &&
      interacao.Perguntar(
          QStringLiteral("A password de %1 é a de origem do programa, conhecida de quem o tenha, "
                         "e a conta terá todos os privilégios a partir de qualquer máquina. "
                         "Usá-la mesmo assim?")
              .arg(deOrigem.join(QStringLiteral(" e de "))),
          Botoes::SimNao) != Resposta::Sim)
    throw ErroTabrivo(kCancelada);

  ResultadoContas resultado;
  for (size_t i = 0; i < p.contas.size(); ++i) {
    const ContaServidor& c = p.contas[i];
    const QString conta = ContaSql(root, c);
    QString feito;
    switch (accoes[i]) {
      case Accao::Criar:
        Executar(root, QStringLiteral("CREATE USER ") + conta + QStringLiteral(" IDENTIFIED BY ") +
                           LiteralTexto(root, c.password));
        feito = QStringLiteral("criada");
        break;
      case Accao::MudarPassword:
        Executar(root, QStringLiteral("ALTER USER ") + conta + QStringLiteral(" IDENTIFIED BY ") +
                           LiteralTexto(root, c.password));
        feito = QStringLiteral("já existia, password mudada");
        break;
      case Accao::ManterPassword:
        feito = QStringLiteral("já existia, password mantida");
        break;
    }
    // The grant is applied to every account, including one whose password was kept.
    Executar(root, QStringLiteral("GRANT ") + kDireitos + QStringLiteral(" TO ") + conta +
                       QStringLiteral(" WITH GRANT OPTION"));
    resultado.linhas << QStringLiteral("%1: %2; todos os privilégios dados.").arg(c.Nome(), feito);
  }
  FecharLigacao(root);
  return resultado;
}

}  // namespace tabrivo
