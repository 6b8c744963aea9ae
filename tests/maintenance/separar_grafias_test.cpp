// The split's folders when the client codes and the folders on disk do not agree letter for
// letter, beside folders that are there exactly: every folder of a chosen client ends in the
// destination under its code, whole, and nothing else moves or is overwritten.
#include "separar_apoio.h"

namespace tabrivo::teste::separar {
namespace {

TEST_F(SepararTeste, PastasComOutraGrafiaEPastasExactasMudamTodas) {
  {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    Executar(servidor, QStringLiteral("create database ") + CitarNome(nova));
  }
  Ligacao l = AbrirLigacao(DefinicoesServidor(nova));
  ExecutarFicheiroSql(l, QStringLiteral(TABRIVO_FIXTURES "/schema.sql"));
  Executar(l, QStringLiteral("insert into clientes (codcliente) values ('00001'), ('00003'), ('00004'), ('Ab9'), "
                             "('xY7'), ('00008')"));
  numeracao::EscreverFicheiro(raiz + "/AB9/GERAL/ab.txt", "ab");    // the code in other letters
  numeracao::EscreverFicheiro(raiz + "/xY7/GERAL/xy.txt", "xy");    // as written
  numeracao::EscreverFicheiro(raiz + "/Ab99/GERAL/outro.txt", "o");  // no client of the split
  numeracao::EscreverFicheiro(destino + "/00003/dele.txt", "de outro");
  const Arvore antes = ArvorePastas(raiz);
  interacao.respostas = {Resposta::Sim};
  ParametrosSeparar p = Parametros({});
  p.separarInformacao = false;
  const ResultadoSeparar r = Correr(p);
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(r.errosPastas, 1);

  // Each moved folder is whole under its code in the destination; the refused one and the
  // others stay where they were.
  Arvore movida, ficou, destinoEsperado;
  for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
    const QString cliente = it.key().section('/', 0, 0), resto = it.key().section('/', 1);
    const QHash<QString, QString> codigo{{"00001", "00001"}, {"00004", "00004"}, {"AB9", "Ab9"}, {"xY7", "xY7"}};
    if (codigo.contains(cliente))
      destinoEsperado.insert(codigo[cliente] + (resto.isEmpty() ? QString() : QLatin1Char('/') + resto), it.value());
    else
      ficou.insert(it.key(), it.value());
  }
  const Arvore destinoAgora = ArvorePastas(destino);
  for (auto it = destinoAgora.cbegin(); it != destinoAgora.cend(); ++it)
    if (!it.key().startsWith(QLatin1String("00003"))) movida.insert(it.key(), it.value());
  EXPECT_EQ(numeracao::DiferencasArvore(destinoEsperado, movida), "");
  EXPECT_EQ(numeracao::DiferencasArvore(ficou, ArvorePastas(raiz)), "");
  EXPECT_EQ(numeracao::LerConteudo(destino + "/00003/dele.txt"), "de outro");
  EXPECT_EQ(r.pastasMovidas, 4);
}

}  // namespace
}  // namespace tabrivo::teste::separar
