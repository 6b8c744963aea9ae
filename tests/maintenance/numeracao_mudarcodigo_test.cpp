// Changing one client or process code everywhere in the database.
#include <utility>

#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "maintenance/MudarCodigo.h"
#include "numeracao_apoio.h"

namespace tabrivo::teste::numeracao {
namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// The tables of the catalogue that hold codes in columns of their own (the notes are
// written apart).
std::vector<const TabelaCodigos*> Tabelas() {
  std::vector<const TabelaCodigos*> r;
  for (const TabelaCodigos& t : CatalogoCodigos())
    if (!t.Tem(TipoCodigo::Nota)) r.push_back(&t);
  return r;
}

// The value a column holds for a record whose codes are cliente and processo.
QString Valor(const ColunaCodigo& c, const QString& cliente, const QString& processo) {
  switch (c.tipo) {
    case TipoCodigo::Cliente:
      return cliente;
    case TipoCodigo::Processo:
      return processo;
    case TipoCodigo::Conta:
      return QLatin1Char('C') + cliente;
    case TipoCodigo::Caminho:
      return QStringLiteral("Pendentes\\%1\\%2\\doc.pdf").arg(cliente, processo);
    case TipoCodigo::Nota:
      break;
  }
  return {};
}

class MudarCodigoTeste : public NumeracaoTeste {
 protected:
  // A record whose client code and process code are the same text, with one row in every
  // code table, three notes (client, process, another table) and one document path.
  void Registo(const QString& codigo, const QString& prefixo = QString()) {
    for (const TabelaCodigos* t : Tabelas()) {
      QStringList colunas;
      QVariantList valores;
      for (const ColunaCodigo& c : t->colunas) {
        colunas << T(c.campo);
        valores << Valor(c, codigo, codigo);
      }
      Executar(ligacao,
               QStringLiteral("insert into %1%2 (%3) values (%4)")
                   .arg(prefixo, t->Nome(), colunas.join(','),
                        QStringLiteral("?,").repeated(colunas.size() - 1) + QLatin1Char('?')),
               valores);
    }
    for (const char* dono : {"clientes", "processos", "agenda"})
      Executar(
          ligacao,
          QStringLiteral("insert into %1popups (tabela, chave, texto) values (?, ?, 'nota')").arg(prefixo),
          {T(dono), codigo});
  }

  // Every code of every table, sorted per table.
  QMap<QString, QStringList> Estado(const QString& prefixo = QString()) {
    QMap<QString, QStringList> r;
    for (const TabelaCodigos* t : Tabelas()) {
      QStringList colunas;
      for (const ColunaCodigo& c : t->colunas) colunas << T(c.campo);
      QStringList linhas = LinhasConsulta(
          ligacao, QStringLiteral("select %1 from %2%3").arg(colunas.join(','), prefixo, t->Nome()));
      linhas.sort();
      r[t->Nome()] = linhas;
    }
    QStringList notas =
        LinhasConsulta(ligacao, QStringLiteral("select tabela, chave from %1popups").arg(prefixo));
    notas.sort();
    r[QStringLiteral("popups")] = notas;
    return r;
  }

  // What Estado should show when record X's client code became cliente and its process
  // code became processo, next to an untouched record Y: every code column follows.
  static QMap<QString, QStringList> Esperado(const QString& cliente, const QString& processo) {
    QMap<QString, QStringList> r;
    for (const TabelaCodigos* t : Tabelas()) {
      QStringList linhas;
      for (const QString& registo : {QStringLiteral("X"), QStringLiteral("Y")}) {
        const bool x = registo == QLatin1String("X");
        QStringList l;
        for (const ColunaCodigo& c : t->colunas) l << Valor(c, x ? cliente : registo, x ? processo : registo);
        linhas << l.join('|');
      }
      linhas.sort();
      r[t->Nome()] = linhas;
    }
    QStringList notas = {QStringLiteral("agenda|X"),
                         QStringLiteral("agenda|Y"),
                         QStringLiteral("clientes|") + cliente,
                         QStringLiteral("clientes|Y"),
                         QStringLiteral("processos|") + processo,
                         QStringLiteral("processos|Y")};
    notas.sort();
    r[QStringLiteral("popups")] = notas;
    return r;
  }
};

// Every column of the product schema that holds a client or process code is in the
// catalogue: a table the tools do not know would keep old codes that others receive.
TEST_F(MudarCodigoTeste, CatalogoTemTodasAsColunasDeCodigos) {
  QStringList emFalta;
  QSqlQuery q = Executar(ligacao, QStringLiteral("select table_name, column_name from information_schema.columns "
                                                 "where table_schema = database() and lower(column_name) in "
                                                 "('codcliente', 'codprocesso')"));
  while (q.next()) {
    const TabelaCodigos* t = TabelaDoCatalogo(q.value(0).toString());
    const QString coluna = q.value(1).toString().toLower();
    const TipoCodigo tipo = coluna == QLatin1String("codcliente") ? TipoCodigo::Cliente : TipoCodigo::Processo;
    if (t == nullptr || !t->Tem(tipo)) emFalta << q.value(0).toString() + QLatin1Char('.') + coluna;
  }
  EXPECT_EQ(emFalta.join(QStringLiteral(", ")), QString());
  // And the columns that hold codes under other names.
  for (const auto& [tabela, tipo] : {std::pair{"arqdoc", TipoCodigo::Caminho}, std::pair{"popups", TipoCodigo::Nota},
                                     std::pair{"contasc", TipoCodigo::Conta}}) {
    const TabelaCodigos* t = TabelaDoCatalogo(T(tabela));
    EXPECT_TRUE(t != nullptr && t->Tem(tipo)) << tabela;
  }
  for (const TabelaLinhas& l : TabelasDeLinhas())
    EXPECT_TRUE(ExisteCampo(ligacao, T(l.tabela), T(l.campo)) && ExisteCampo(ligacao, T(l.cabecalho), T(l.campoCabecalho)))
        << l.tabela;
}

TEST_F(MudarCodigoTeste, CadaTabelaDaListaMudaEMaisNenhuma) {
  Registo(QStringLiteral("X"));
  Registo(QStringLiteral("Y"));
  ASSERT_EQ(Estado(), Esperado(QStringLiteral("X"), QStringLiteral("X")));

  // A client rename leaves the process codes alone, even those of the same text; the
  // document path changes in its client segment only.
  MudarCodigoCliente(ligacao, QStringLiteral("X"), QStringLiteral("N"));
  EXPECT_EQ(Estado(), Esperado(QStringLiteral("N"), QStringLiteral("X")));

  // A process rename leaves processos.codcliente alone and finds the path under the
  // client's present code.
  MudarCodigoProcesso(ligacao, QStringLiteral("X"), QStringLiteral("M"));
  EXPECT_EQ(Estado(), Esperado(QStringLiteral("N"), QStringLiteral("M")));
}

TEST_F(MudarCodigoTeste, RenomearParaSiProprioNaoMudaNada) {
  Registo(QStringLiteral("X"));
  Registo(QStringLiteral("Y"));
  const Foto antes = FotoBaseDados(ligacao);
  MudarCodigoCliente(ligacao, QStringLiteral("X"), QStringLiteral("X"));
  MudarCodigoProcesso(ligacao, QStringLiteral("X"), QStringLiteral("X"));
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
}

TEST_F(MudarCodigoTeste, PrefixoTmpSoTocaAsCopias) {
  for (const TabelaCodigos& t : CatalogoCodigos())
    Executar(ligacao, QStringLiteral("create table tmp_%1 like %1").arg(t.Nome()));
  for (const QString& prefixo : {QString(), QStringLiteral("tmp_")}) {
    Registo(QStringLiteral("X"), prefixo);
    Registo(QStringLiteral("Y"), prefixo);
  }
  const auto vivas = Estado();

  MudarCodigoCliente(ligacao, QStringLiteral("X"), QStringLiteral("N"), QStringLiteral("tmp_"));
  MudarCodigoProcesso(ligacao, QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("tmp_"));
  EXPECT_EQ(Estado(QStringLiteral("tmp_")), Esperado(QStringLiteral("N"), QStringLiteral("M")));
  EXPECT_EQ(Estado(), vivas);

  EXPECT_THROW(MudarCodigoCliente(ligacao, QStringLiteral("X"), QStringLiteral("N"), QStringLiteral("tmp`;")),
               ErroTabrivo);
}

// Document paths change in the record's own segment only: the client segment after
// "Pendentes\", the process segment after its client's segment.
TEST_F(MudarCodigoTeste, CaminhosConfinadosAoSegmentoDoRegisto) {
  Cliente(ligacao, QStringLiteral("0001"));
  Cliente(ligacao, QStringLiteral("00012"));
  Processo(ligacao, QStringLiteral("0001"), QStringLiteral("00012"));  // a process named like client 0001
  Processo(ligacao, QStringLiteral("P1"), QStringLiteral("0001"));
  Processo(ligacao, QStringLiteral("P12"), QStringLiteral("0001"));
  const struct {
    const char* antes;
    const char* depoisCliente;   // after client 0001 -> 0777
    const char* depoisProcesso;  // then after process P1 -> Q5 (of client 0777)
  } casos[] = {
      {"Pendentes\\0001", "Pendentes\\0777", "Pendentes\\0777"},
      {"Pendentes\\0001\\GERAL\\carta.pdf", "Pendentes\\0777\\GERAL\\carta.pdf",
       "Pendentes\\0777\\GERAL\\carta.pdf"},
      {"Pendentes\\0001\\P1", "Pendentes\\0777\\P1", "Pendentes\\0777\\Q5"},
      {"Pendentes\\0001\\P1\\0001.pdf", "Pendentes\\0777\\P1\\0001.pdf", "Pendentes\\0777\\Q5\\0001.pdf"},
      {"Pendentes\\0001\\P1\\P1\\P1.pdf", "Pendentes\\0777\\P1\\P1\\P1.pdf",
       "Pendentes\\0777\\Q5\\P1\\P1.pdf"},
      {"Pendentes\\0001\\P12\\P1.pdf", "Pendentes\\0777\\P12\\P1.pdf", "Pendentes\\0777\\P12\\P1.pdf"},
      {"Pendentes\\0001\\P1.pdf", "Pendentes\\0777\\P1.pdf", "Pendentes\\0777\\P1.pdf"},
      {"pendentes\\0001\\p1\\x.pdf", "pendentes\\0777\\p1\\x.pdf", "pendentes\\0777\\Q5\\x.pdf"},
      {"Pendentes\\00012\\0001\\a.pdf", "Pendentes\\00012\\0001\\a.pdf", "Pendentes\\00012\\0001\\a.pdf"},
      {"Pendentes\\00012\\P1\\a.pdf", "Pendentes\\00012\\P1\\a.pdf", "Pendentes\\00012\\P1\\a.pdf"},
      {"Pendentes\\0001.pdf", "Pendentes\\0001.pdf", "Pendentes\\0001.pdf"},
      {"Arquivo\\0001\\P1\\b.pdf", "Arquivo\\0001\\P1\\b.pdf", "Arquivo\\0001\\P1\\b.pdf"},
      {"Pendentesx\\0001\\c.pdf", "Pendentesx\\0001\\c.pdf", "Pendentesx\\0001\\c.pdf"},
      {"0001\\P1\\d.pdf", "0001\\P1\\d.pdf", "0001\\P1\\d.pdf"},
  };
  for (const auto& c : casos)
    Executar(ligacao, QStringLiteral("insert into arqdoc (caminho) values (?)"), {T(c.antes)});
  auto caminhos = [&] {
    return LinhasConsulta(ligacao, QStringLiteral("select caminho from arqdoc order by id"));
  };
  MudarCodigoCliente(ligacao, QStringLiteral("0001"), QStringLiteral("0777"));
  QStringList esperado;
  for (const auto& c : casos) esperado << T(c.depoisCliente);
  EXPECT_EQ(caminhos(), esperado);

  MudarCodigoProcesso(ligacao, QStringLiteral("P1"), QStringLiteral("Q5"));
  esperado.clear();
  for (const auto& c : casos) esperado << T(c.depoisProcesso);
  EXPECT_EQ(caminhos(), esperado);
}

// Codes are bound values: quotes break nothing, "%" and "_" match only themselves.
TEST_F(MudarCodigoTeste, CodigosComAspasPercentagemESublinhado) {
  const struct {
    const char* antigo;
    const char* novo;
    std::vector<const char*> vizinhos;  // codes that must stay as they are
  } casos[] = {
      {"O'Neil", "0001", {"ONeil", "O''Neil"}},
      {"C_1", "0002", {"CA1", "C_12", "c_1x"}},
      {"C%", "0003", {"CZ", "C%Z", "C"}},
      {"D\"x\" ; drop table clientes; --", "0004", {"D"}},
  };
  for (const auto& c : casos) {
    std::vector<const char*> codigos = c.vizinhos;
    codigos.push_back(c.antigo);
    for (const char* codigo : codigos) {
      const QString k = T(codigo);
      Cliente(ligacao, k);
      Processo(ligacao, k + QStringLiteral(".P"), k);
      Executar(ligacao, QStringLiteral("insert into agenda (codcliente, codprocesso) values (?, ?)"),
               {k, k + QStringLiteral(".P")});
      Executar(ligacao, QStringLiteral("insert into popups (tabela, chave) values ('clientes', ?)"), {k});
      Executar(ligacao, QStringLiteral("insert into arqdoc (codcliente, caminho) values (?, ?)"),
               {k, QStringLiteral("Pendentes\\%1\\%1.P\\a.pdf").arg(k)});
    }
  }
  for (const auto& c : casos) {
    const QString antigo = T(c.antigo), novo = T(c.novo);
    SCOPED_TRACE(antigo.toStdString());
    MudarCodigoProcesso(ligacao, antigo + QStringLiteral(".P"), novo + QStringLiteral(".001"));
    MudarCodigoCliente(ligacao, antigo, novo);
    const QString consulta = QStringLiteral(
        "select c.codcliente, p.codprocesso, a.codprocesso, n.chave, d.caminho from clientes c "
        "join processos p on p.codcliente = c.codcliente join agenda a on a.codcliente = c.codcliente "
        "join popups n on n.chave = c.codcliente join arqdoc d on d.codcliente = c.codcliente "
        "where c.codcliente = ?");
    EXPECT_EQ(LinhasConsulta(ligacao, consulta, {novo}),
              QStringList{QStringLiteral("%1|%1.001|%1.001|%1|Pendentes\\%1\\%1.001\\a.pdf").arg(novo)});
    EXPECT_TRUE(LinhasConsulta(ligacao, consulta, {antigo}).isEmpty());
    for (const char* v : c.vizinhos)
      EXPECT_EQ(LinhasConsulta(ligacao, consulta, {T(v)}),
                QStringList{QStringLiteral("%1|%1.P|%1.P|%1|Pendentes\\%1\\%1.P\\a.pdf").arg(T(v))})
          << v;
  }
}

// A code that cannot be one folder name is refused before anything changes, the run-log
// line included.
TEST_F(MudarCodigoTeste, CodigoQueNaoESegmentoRecusadoAntesDeTudo) {
  Registo(QStringLiteral("X"));
  LogExecucao log;
  log.Iniciar(QStringLiteral("MUDANUMERACAO_"));
  const Foto antes = FotoBaseDados(ligacao);
  const QString x = QStringLiteral("X");
  for (const char* mau : {"../x", "..", ".", "a/b", "a\\b", "", "  ", "..\\..\\y"}) {
    const QString m = T(mau);
    SCOPED_TRACE(mau);
    EXPECT_THROW(MudarCodigoCliente(ligacao, x, m, QString(), &log), ErroTabrivo);
    EXPECT_THROW(MudarCodigoCliente(ligacao, m, x, QString(), &log), ErroTabrivo);
    EXPECT_THROW(MudarCodigoProcesso(ligacao, x, m, QString(), QString(), QString(), false, &log), ErroTabrivo);
    EXPECT_THROW(MudarCodigoProcesso(ligacao, m, x, QString(), QString(), QString(), false, &log), ErroTabrivo);
  }
  log.Terminar();
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(LinhasLogs(pasta->path()).size(), 1);  // its own path only
}

TEST_F(MudarCodigoTeste, UmaLinhaFixaNoRegistoDaExecucao) {
  Registo(QStringLiteral("X"));
  MudarCodigoCliente(ligacao, QStringLiteral("X"), QStringLiteral("A"));  // no run log open: silent
  EXPECT_TRUE(LinhasLogs(pasta->path()).isEmpty());

  LogExecucao log;
  log.Iniciar(QStringLiteral("MUDANUMERACAO_"));
  MudarCodigoCliente(ligacao, QStringLiteral("A"), QStringLiteral("B"), QString(), &log);
  MudarCodigoProcesso(ligacao, QStringLiteral("X"), QStringLiteral("C"), QString(), QString(), QString(), false, &log);
  log.Terminar();
  const QStringList linhas = LinhasLogs(pasta->path());
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_TRUE(linhas[0].endsWith(QLatin1String(".log")));
  EXPECT_EQ(linhas.mid(1),
            (QStringList{QStringLiteral("Mudar cliente: codigoclienteantigo ==> codigoclientenovo"),
                         QStringLiteral("Mudar processo: codigoprocessoantigo ==> codigoprocessonovo")}));
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
