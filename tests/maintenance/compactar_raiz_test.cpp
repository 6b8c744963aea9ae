// Client compaction that moves folders, with a document root that is not there.
#include <QDirIterator>

#include "foundation/ErroTabrivo.h"
#include "juntar_apoio.h"
#include "maintenance/CompactarClientes.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

class CompactarRaiz : public JuntarTeste {
 protected:
  // Every entry under the temporary folder of the installation (the application folder,
  // where the activity log lands, left out).
  QStringList Entradas() {
    QStringList r;
    QDirIterator it(pasta->path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString e = QDir(pasta->path()).relativeFilePath(it.next());
      if (!e.endsWith(QLatin1String(".log"))) r << e;
    }
    r.sort();
    return r;
  }
};

// A mistyped central path: the documents are where they always were, the root the run is
// given does not exist. The run stops before it changes a row or makes a folder; before,
// it renumbered the clients and left their documents under codes that others receive.
TEST_F(CompactarRaiz, RaizInexistenteParaAntesDeMudarSejaOQueFor) {
  for (const char* c : {"00001", "00003"}) Cliente(QString::fromLatin1(c));
  Processos(QStringLiteral("00003"), {"00003.0004"});
  PastaProcesso(QStringLiteral("00003"), QStringLiteral("00003.0004"));
  Documento(QStringLiteral("00003"), QStringLiteral("00003.0004"),
            QStringLiteral("Pendentes\\00003\\00003.0004\\doc.txt"));
  const QStringList clientes = Linhas(QStringLiteral("select codcliente from clientes order by 1"));
  const QStringList caminhos = Linhas(QStringLiteral("select codcliente, codprocesso, caminho from arqdoc"));
  const QStringList entradas = Entradas();

  compactar::ParametrosCompactar p;
  p.moverPastas = true;
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(pasta->filePath(QStringLiteral("Centrall")));
  SistemaFicheiros fs;
  InteracaoTeste interacao;
  try {
    compactar::CompactarClientes(ligacao, fs, interacao, p);
    ADD_FAILURE() << "compacted without its document root";
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().contains(p.raizDocumentos)) << e.Descricao().toStdString();
  }
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")), clientes);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, codprocesso, caminho from arqdoc")), caminhos);
  EXPECT_EQ(Entradas(), entradas);
}

}  // namespace
}  // namespace tabrivo::teste
