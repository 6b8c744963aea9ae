#include "dbadmin/ComandosCopia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>
#include <optional>
#include <system_error>

#include "dbadmin/FicheirosTemporarios.h"
#include "dbadmin/VerificacaoCopia.h"
#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace tabrivo {

namespace {

const QString kErroCopia = QStringLiteral("Erro na cópia da base de dados:");
const QString kErroCriacao = QStringLiteral("Erro na criação da base de dados:");
const QString kErroReposicao = QStringLiteral("Erro na reposição da base de dados:");

// A value of an option file between double quotes, with the escapes the clients' reader
// undoes, so blanks at the ends, "#", ";" and quotes stay part of it.
QString ValorOpcao(const QString& valor) {
  QString r;
  r.reserve(valor.size() + 2);
  r += QLatin1Char('"');
  for (const QChar c : valor) {
    switch (c.unicode()) {
      case '\\':
        r += QStringLiteral("\\\\");
        break;
      case '"':
        r += QStringLiteral("\\\"");
        break;
      case '\n':
        r += QStringLiteral("\\n");
        break;
      case '\r':
        r += QStringLiteral("\\r");
        break;
      case '\t':
        r += QStringLiteral("\\t");
        break;
      case '\b':
        r += QStringLiteral("\\b");
        break;
      default:
        r += c;
    }
  }
  r += QLatin1Char('"');
  return r;
}

// The connection arguments of every client, the password excepted.
QStringList ArgumentosLigacao(const clsLigacaoBD& d) {
  QStringList a;
  if (!d.Servidor().isEmpty()) a << QStringLiteral("--host=") + d.Servidor();
  a << QStringLiteral("--port=") + (d.Porta().isEmpty() ? QStringLiteral("3306") : d.Porta());
  if (!d.Utilizador().isEmpty()) a << QStringLiteral("--user=") + d.Utilizador();
  return a;
}

// The option file that carries the password: private, registered so that a signal that
// ends the program removes it, and removed when the object goes.
class FicheiroOpcoes {
 public:
  explicit FicheiroOpcoes(const QString& password) {
    QTemporaryFile f(ModeloFicheiroOpcoes());
    f.setAutoRemove(false);
    if (!f.open())
      throw ErroTabrivo(QStringLiteral("Não foi possível criar um ficheiro temporário: ") + f.errorString());
    protegido_.emplace(f.fileName());
    caminho_ = f.fileName();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray conteudo =
        QByteArrayLiteral("[client]\npassword=") + ValorOpcao(password).toUtf8() + QByteArrayLiteral("\n");
    if (f.write(conteudo) != conteudo.size() || !f.flush())
      throw ErroTabrivo(QStringLiteral("Não foi possível escrever o ficheiro temporário ") + f.fileName() +
                        QStringLiteral(": ") + f.errorString());
  }
  const QString& Caminho() const { return caminho_; }

 private:
  std::optional<FicheiroProtegido> protegido_;
  QString caminho_;
};

// Runs a client with the password in a temporary option file and waits for it. entrada:
// a file for its standard input (none: an empty input); saida: an existing file that its
// standard output replaces, opened here before the client starts (none: the output is
// dropped). Raises ErroTabrivo with the client's error text when it fails, CopiaCancelada
// when interacao asks to stop (the client is stopped).
void CorrerCliente(const QString& programa, const QString& password, const QStringList& argumentos,
                   const QString& entrada, Interacao* interacao, const QString& saida = QString()) {
  const QString nome = QFileInfo(programa).fileName();
  const FicheiroOpcoes opcoes(password);

  QProcess processo;
  processo.setStandardOutputFile(saida.isEmpty() ? QProcess::nullDevice() : saida);
  if (entrada.isEmpty()) {
    processo.setStandardInputFile(QProcess::nullDevice());
  } else {
    QFile f(entrada);
    if (!f.open(QIODevice::ReadOnly))
      throw ErroTabrivo(
          QStringLiteral("Não foi possível ler o ficheiro \"%1\": %2").arg(entrada, f.errorString()));
    processo.setStandardInputFile(entrada);
  }
#ifdef Q_OS_LINUX
  // The client dies with this program (a killed console leaves no orphan writing on), and
  // a Ctrl+C at the terminal reaches this program only, which stops the client itself.
  const pid_t pai = ::getpid();
  processo.setChildProcessModifier([pai] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pai) ::_exit(127);  // the program ended before the line above
  });
#endif
  // The clients want the option file before any other argument.
  processo.start(programa,
                 QStringList{QStringLiteral("--defaults-extra-file=") + opcoes.Caminho()} + argumentos);
  if (!processo.waitForStarted(-1))
    throw ErroTabrivo(
        QStringLiteral("Não foi possível executar \"%1\": %2").arg(programa, processo.errorString()));

  while (!processo.waitForFinished(100) && processo.state() != QProcess::NotRunning) {
    if (interacao && interacao->Cancelado()) {
      processo.kill();
      processo.waitForFinished(-1);
      throw CopiaCancelada();
    }
  }

  const QString erros = QString::fromLocal8Bit(processo.readAllStandardError()).trimmed();
  if (!erros.isEmpty()) throw ErroTabrivo(erros);
  if (processo.exitStatus() == QProcess::CrashExit)
    throw ErroTabrivo(QStringLiteral("O programa %1 terminou de forma anormal.").arg(nome));
  if (processo.exitCode() != 0)
    throw ErroTabrivo(
        QStringLiteral("O programa %1 terminou com o código %2.").arg(nome).arg(processo.exitCode()));
}

// Runs passo; an error that is not a stop gets prefixo before its description.
template <class Passo>
void ComPrefixo(const QString& prefixo, Passo&& passo) {
  try {
    passo();
  } catch (const CopiaCancelada&) {
    throw;
  } catch (const ErroTabrivo& e) {
    throw ErroTabrivo(prefixo + e.Descricao(), e.Numero());
  }
}

// Replaces destino (when it exists) by origem in one step.
void Renomear(const QString& origem, const QString& destino) {
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(origem.toStdU16String()),
                          std::filesystem::path(destino.toStdU16String()), ec);
  if (ec)
    throw ErroTabrivo(QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2")
                          .arg(destino, QString::fromLocal8Bit(ec.message().c_str())));
}

bool CaracterProibido(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x20 || u == 0x7f) return true;
  switch (u) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

QString LocalizarCliente(const QStringList& nomes) {
  const QString pasta = PastaAplicacao();
  for (const QString& nome : nomes) {
    const QString caminho = QStandardPaths::findExecutable(nome, {pasta});
    if (!caminho.isEmpty()) return caminho;
  }
  for (const QString& nome : nomes) {
    const QString caminho = QStandardPaths::findExecutable(nome);
    if (!caminho.isEmpty()) return caminho;
  }
  QString lista = nomes.value(0);
  if (nomes.size() > 1) lista += QStringLiteral(" (nem ") + nomes.mid(1).join(QStringLiteral(", ")) + ')';
  throw ErroTabrivo(QStringLiteral("O programa %1 não foi encontrado na pasta da aplicação (%2) nem no PATH.")
                        .arg(lista, QDir::toNativeSeparators(pasta)));
}

QString ClienteDump() {
  return LocalizarCliente({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
}

QString ClienteMysql() { return LocalizarCliente({QStringLiteral("mariadb"), QStringLiteral("mysql")}); }

QString SegmentoFicheiro(const QString& basedados) {
  QString r;
  r.reserve(basedados.size());
  for (qsizetype i = 0; i < basedados.size(); ++i) {
    const QChar c = basedados.at(i);
    if (CaracterProibido(c) || (i == 0 && c == QLatin1Char('.')))
      r += QStringLiteral("@%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      r += c;
  }
  return r;
}

QString NomeFicheiroCopia(const QString& pastaDestino, const QString& basedados, const QDateTime& quando) {
  return pastaDestino + QDir::separator() + SegmentoFicheiro(basedados) + QLatin1Char('_') +
         quando.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".sql");
}

QString CopiarBaseDados(const clsLigacaoBD& d, const QString& basedados, const QString& pastaDestino,
                        Interacao* interacao) {
  const QString destino = NomeFicheiroCopia(pastaDestino, basedados, QDateTime::currentDateTime());
  ExportarParteBaseDados(d, basedados, {}, destino, interacao);
  return destino;
}

void ExportarParteBaseDados(const clsLigacaoBD& d, const QString& basedados, const QStringList& opcoes,
                            const QString& destino, Interacao* interacao) {
  const QString cliente = ClienteDump();
  // Written under a name that does not look like a dump; renamed only when complete.
  QTemporaryFile parcial(destino + QStringLiteral(".parcial-XXXXXX"));
  parcial.setAutoRemove(false);
  if (!parcial.open())
    throw ErroTabrivo(
        QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2").arg(destino, parcial.errorString()));
  FicheiroProtegido protegido(parcial.fileName());
  parcial.close();
#ifdef Q_OS_UNIX
  // The dump is the client's standard output, the file opened by this program: when a
  // signal removes the file before the client would have opened it by name, the client
  // cannot make it again.
  CorrerCliente(cliente, d.Password(), ArgumentosLigacao(d) << opcoes << QStringLiteral("--") << basedados, QString(),
                interacao, parcial.fileName());
#else
  // By name, so that the client writes its line ends as they are.
  CorrerCliente(cliente, d.Password(),
                ArgumentosLigacao(d) << opcoes << QStringLiteral("--result-file=") + parcial.fileName()
                                     << QStringLiteral("--") << basedados,
                QString(), interacao);
#endif
  Renomear(parcial.fileName(), destino);
  protegido.Largar();
}

QString ExportarBaseDados(const clsLigacaoBD& d, const QString& basedados, const QString& pastaDestino,
                          Interacao* interacao) {
  QString ficheiro;
  ComPrefixo(kErroCopia + QStringLiteral("\r\n"),
             [&] { ficheiro = CopiarBaseDados(d, basedados, pastaDestino, interacao); });
  return ficheiro;
}

void CriarBaseDadosReposicao(const clsLigacaoBD& d, const QString& basedados, Interacao* interacao) {
  CorrerCliente(ClienteMysql(), d.Password(),
                ArgumentosLigacao(d) << QStringLiteral("--execute=create database ") + CitarNome(basedados) +
                                            QLatin1Char(';'),
                QString(), interacao);
}

void CarregarBaseDados(const clsLigacaoBD& d, const QString& basedados, const QString& ficheiro,
                       Interacao* interacao) {
  try {
    CorrerCliente(ClienteMysql(), d.Password(),
                  ArgumentosLigacao(d) << QStringLiteral("--database=") + basedados, ficheiro, interacao);
  } catch (const CopiaCancelada&) {
    throw CopiaCancelada(
        QStringLiteral("Reposição cancelada. A base de dados \"%1\" ficou criada e incompleta.")
            .arg(basedados));
  } catch (const ErroTabrivo& e) {
    throw ErroTabrivo(
        e.Descricao() +
            QStringLiteral("\r\nA base de dados \"%1\" ficou criada, com o que foi carregado até ao "
                           "erro: apague-a antes de repetir a reposição.")
                .arg(basedados),
        e.Numero());
  }
}

void CriarReporBaseDados(const clsLigacaoBD& d, const QString& basedados, const QString& ficheiro,
                         Interacao* interacao) {
  VerificarFicheiroCopia(ficheiro, basedados);
  ComPrefixo(kErroCriacao, [&] { CriarBaseDadosReposicao(d, basedados, interacao); });
  ComPrefixo(kErroReposicao, [&] { CarregarBaseDados(d, basedados, ficheiro, interacao); });
}

}  // namespace tabrivo
