#include "dbadmin/ComandosCopia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"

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
QStringList ArgumentosLigacao(const QString& servidor, const QString& utilizador, const QString& porta) {
  QStringList a;
  if (!servidor.isEmpty()) a << QStringLiteral("--host=") + servidor;
  a << QStringLiteral("--port=") + (porta.isEmpty() ? QStringLiteral("3306") : porta);
  if (!utilizador.isEmpty()) a << QStringLiteral("--user=") + utilizador;
  return a;
}

// Runs a client with the password in a temporary option file and waits for it. entrada:
// a file for its standard input (none: an empty input). Returns the error text, empty on
// success. Raises CopiaCancelada when interacao asks to stop (the client is stopped) and
// ErroTabrivo when the client cannot be run at all.
QString CorrerCliente(const QString& programa, const QString& password, const QStringList& argumentos,
                      const QString& entrada, Interacao* interacao) {
  const QString nome = QFileInfo(programa).fileName();

  QTemporaryFile opcoes(QDir(QDir::tempPath()).filePath(QStringLiteral("tabrivo-cliente-XXXXXX.cnf")));
  if (!opcoes.open())
    throw ErroTabrivo(QStringLiteral("Não foi possível criar um ficheiro temporário: ") +
                      opcoes.errorString());
  opcoes.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray conteudo =
      QByteArrayLiteral("[client]\npassword=") + ValorOpcao(password).toUtf8() + QByteArrayLiteral("\n");
  if (opcoes.write(conteudo) != conteudo.size() || !opcoes.flush())
    throw ErroTabrivo(QStringLiteral("Não foi possível escrever o ficheiro temporário ") + opcoes.fileName() +
                      QStringLiteral(": ") + opcoes.errorString());
  opcoes.close();

  QProcess processo;
  processo.setStandardOutputFile(QProcess::nullDevice());
  if (entrada.isEmpty()) {
    processo.setStandardInputFile(QProcess::nullDevice());
  } else {
    QFile f(entrada);
    if (!f.open(QIODevice::ReadOnly))
      return QStringLiteral("Não foi possível ler o ficheiro \"%1\": %2").arg(entrada, f.errorString());
    processo.setStandardInputFile(entrada);
  }
  // The clients want the option file before any other argument.
  processo.start(programa,
                 QStringList{QStringLiteral("--defaults-extra-file=") + opcoes.fileName()} + argumentos);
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
  if (!erros.isEmpty()) return erros;
  if (processo.exitStatus() == QProcess::CrashExit)
    return QStringLiteral("O programa %1 terminou de forma anormal.").arg(nome);
  if (processo.exitCode() != 0)
    return QStringLiteral("O programa %1 terminou com o código %2.").arg(nome).arg(processo.exitCode());
  return QString();
}

// Runs passo; a failure that is not a cancellation becomes the returned error text.
template <class Passo>
QString ErroDe(Passo&& passo) {
  try {
    return passo();
  } catch (const CopiaCancelada&) {
    throw;
  } catch (const ErroTabrivo& e) {
    return e.Descricao();
  }
}

// Replaces destino (when it exists) by origem in one step.
bool Renomear(const QString& origem, const QString& destino, QString& erro) {
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(origem.toStdU16String()),
                          std::filesystem::path(destino.toStdU16String()), ec);
  if (ec)
    erro = QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2")
               .arg(destino, QString::fromLocal8Bit(ec.message().c_str()));
  return !ec;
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

QString NomeFicheiroCopia(const QString& pastaDestino, const QString& basedados, const QDateTime& quando) {
  return pastaDestino + QDir::separator() + basedados + QLatin1Char('_') +
         quando.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".sql");
}

bool CopiarBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                     const QString& password, const QString& porta, const QString& pastaDestino,
                     QString& erro, Interacao* interacao, QString* ficheiro) {
  const QString destino = NomeFicheiroCopia(pastaDestino, basedados, QDateTime::currentDateTime());
  erro = ErroDe([&]() -> QString {
    const QString cliente = ClienteDump();
    // Written under a name that does not look like a dump; renamed only when complete.
    QTemporaryFile parcial(destino + QStringLiteral(".parcial-XXXXXX"));
    if (!parcial.open())
      return QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2")
          .arg(destino, parcial.errorString());
    parcial.close();
    const QString texto = CorrerCliente(cliente, password,
                                        ArgumentosLigacao(servidor, utilizador, porta)
                                            << QStringLiteral("--result-file=") + parcial.fileName()
                                            << QStringLiteral("--") << basedados,
                                        QString(), interacao);
    if (!texto.isEmpty()) return texto;
    QString falha;
    if (!Renomear(parcial.fileName(), destino, falha)) return falha;
    parcial.setAutoRemove(false);
    return QString();
  });
  if (erro.isEmpty() && ficheiro) *ficheiro = destino;
  return erro.isEmpty();
}

QString ExportarBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                          const QString& password, const QString& porta, const QString& pastaDestino,
                          Interacao* interacao) {
  QString erro, ficheiro;
  if (!CopiarBaseDados(servidor, basedados, utilizador, password, porta, pastaDestino, erro, interacao,
                       &ficheiro))
    throw ErroTabrivo(kErroCopia + QStringLiteral("\r\n") + erro);
  return ficheiro;
}

QString CriarBaseDadosReposicao(const QString& servidor, const QString& basedados, const QString& utilizador,
                                const QString& password, const QString& porta, Interacao* interacao) {
  return ErroDe([&] {
    return CorrerCliente(
        ClienteMysql(), password,
        ArgumentosLigacao(servidor, utilizador, porta)
            << QStringLiteral("--execute=create database ") + CitarNome(basedados) + QLatin1Char(';'),
        QString(), interacao);
  });
}

QString CarregarBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                          const QString& password, const QString& porta, const QString& ficheiro,
                          Interacao* interacao) {
  return ErroDe([&] {
    return CorrerCliente(
        ClienteMysql(), password,
        ArgumentosLigacao(servidor, utilizador, porta) << QStringLiteral("--database=") + basedados, ficheiro,
        interacao);
  });
}

void CriarReporBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                         const QString& password, const QString& porta, const QString& ficheiro,
                         Interacao* interacao) {
  const QString criacao =
      CriarBaseDadosReposicao(servidor, basedados, utilizador, password, porta, interacao);
  if (!criacao.isEmpty()) throw ErroTabrivo(kErroCriacao + criacao);
  const QString reposicao =
      CarregarBaseDados(servidor, basedados, utilizador, password, porta, ficheiro, interacao);
  if (!reposicao.isEmpty()) throw ErroTabrivo(kErroReposicao + reposicao);
}

}  // namespace tabrivo
