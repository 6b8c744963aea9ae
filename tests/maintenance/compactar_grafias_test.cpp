// The compaction's folders when codes and the folders on disk do not agree letter for
// letter, beside folders spelt exactly: every folder of every client reaches the client's
// new code, whole, and a later client's folder takes a freed place.
#include <QDirIterator>

#include "juntar_apoio.h"
#include "maintenance/CompactarClientes.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

class CompactarGrafias : public JuntarTeste {
 protected:
  void Escrever(const QString& relativo, const QByteArray& conteudo) {
    const QString caminho = raiz + QLatin1Char('/') + relativo;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(caminho).absolutePath()));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }

  // Every file under the document root, relative, with its content.
  QStringList Arvore() {
    QStringList r;
    QDirIterator it(raiz, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      r << QDir(raiz).relativeFilePath(f) + QLatin1Char('=') + Conteudo(f);
    }
    r.sort();
    return r;
  }
};

TEST_F(CompactarGrafias, PastasComOutraGrafiaEPastasExactasChegamAoNovoCodigo) {
  for (const char* c : {"00002", "AB5", "xc7"}) Cliente(QString::fromLatin1(c));
  Processos(QStringLiteral("00002"), {"00002.0001"});
  Processos(QStringLiteral("AB5"), {"AB5.0001", "AB5.0002"});
  Processos(QStringLiteral("xc7"), {"xc7.0001"});
  Escrever(QStringLiteral("00002/GERAL/a.txt"), "geral de 00002");
  Escrever(QStringLiteral("00002/00002.0001/doc.txt"), "00002.0001");
  // AB5's folders are spelt in other letters on disk; xc7's exactly.
  Escrever(QStringLiteral("ab5/Geral/b.txt"), "geral de AB5");
  Escrever(QStringLiteral("ab5/ab5.0001/doc.txt"), "AB5.0001");
  Escrever(QStringLiteral("ab5/AB5.0002/doc.txt"), "AB5.0002");
  Escrever(QStringLiteral("xc7/GERAL/c.txt"), "geral de xc7");
  Escrever(QStringLiteral("xc7/xc7.0001/doc.txt"), "xc7.0001");

  compactar::ParametrosCompactar p;
  p.moverPastas = true;
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(pasta->path());
  SistemaFicheiros fs;
  InteracaoTeste interacao;
  const compactar::ResultadoCompactar r = compactar::CompactarClientes(ligacao, fs, interacao, p);
  ASSERT_FALSE(r.cancelado);

  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente from processos order by 1")),
            (QStringList{"00001.0001|00001", "00002.0001|00002", "00002.0002|00002", "00003.0001|00003"}));
  EXPECT_EQ(Arvore(), (QStringList{"00001/00001.0001/doc.txt=00002.0001", "00001/GERAL/a.txt=geral de 00002",
                                   "00002/00002.0001/doc.txt=AB5.0001", "00002/00002.0002/doc.txt=AB5.0002",
                                   "00002/GERAL/b.txt=geral de AB5", "00003/00003.0001/doc.txt=xc7.0001",
                                   "00003/GERAL/c.txt=geral de xc7"}));
}

}  // namespace
}  // namespace tabrivo::teste
