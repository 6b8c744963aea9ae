// Moving processes onto a client whose code leaves no room in the process code column, on
// a server whose global sql_mode is not strict: the run fails and nothing changes, instead
// of writing a cut process code while the folder gets the whole name.
#include <QDir>
#include <QFileInfo>

#include "foundation/ErroTabrivo.h"
#include "foundation/ModoSqlServidor.h"
#include "juntar_apoio.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

using JuntarEstrito = JuntarTeste;

TEST_F(JuntarEstrito, ACodeTooLongForItsColumnFailsWithNothingChanged) {
  const QString origem = QStringLiteral("00001");
  const QString destino = QStringLiteral("0").repeated(47) + QLatin1Char('1');  // 48 characters
  const QString processo = QStringLiteral("00001.0001");
  Cliente(origem);
  Cliente(destino);
  Processos(origem, {processo});
  const QString pasta = PastaProcesso(origem, processo);
  Documento(origem, processo, QStringLiteral("00001\\00001.0001\\doc.txt"));
  const QStringList tabelas{QStringLiteral("processos"), QStringLiteral("arqdoc")};
  QStringList antes;
  for (const QString& t : tabelas)
    antes << Linhas(QStringLiteral("select codprocesso, codcliente from ") + t);

  // The engine runs on a connection opened while the server is not strict.
  Ligacao naoEstrita = LigacaoDoServidorComo(QString(), definicoes);
  InteracaoTeste interacao;
  SistemaFicheiros fs;
  const auto p = Parametros(origem, destino);
  EXPECT_THROW(juntar::Processar(naoEstrita, fs, interacao, p), ErroTabrivo);

  QStringList depois;
  for (const QString& t : tabelas)
    depois << Linhas(QStringLiteral("select codprocesso, codcliente from ") + t);
  EXPECT_EQ(depois, antes);
  EXPECT_EQ(Linhas(QStringLiteral("select caminho from arqdoc")),
            QStringList{QStringLiteral("00001\\00001.0001\\doc.txt")});
  EXPECT_EQ(Conteudo(pasta + QStringLiteral("/doc.txt")), processo);
  const QDir pastaDestino(raiz + QLatin1Char('/') + destino);
  EXPECT_TRUE(pastaDestino.isEmpty())
      << pastaDestino.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace tabrivo::teste
