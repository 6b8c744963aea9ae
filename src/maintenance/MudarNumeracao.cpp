/*
 * Renumbers every client and process code of an office and moves their document folders to match,
 * in a run that can be stopped and resumed. Conversao::Correr reads the digit widths, sets session
 * options, checks the documents root and the current numbering, and decides about a plan left by
 * an earlier run. CriarPlano fills tmpcli/tmppro with old and new codes; ConverterBaseDados then
 * rewrites every catalogued column in one EmTransacao call and records it in tmpnumeracao, after
 * which ConverterPastasProcessos and ConverterPastasClientes move folders and mark plan rows
 * Convertido in batches. A simulation builds the plan in session temporary tables and reports
 * counts and folder moves without writing.
 */
#include "maintenance/MudarNumeracao.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/modGlobais.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/MudarCodigo.h"
#include "maintenance/MudarPasta.h"
#include "maintenance/PlanoRetomavel.h"

namespace tabrivo {

namespace {

using Anterior = ParametrosMudarNumeracao::Anterior;

// Shared by Correr and ErroDigitosNumeracao, so both report the same text.
const QString kMsgDigitosCliente = QStringLiteral("O número de digitos do cliente tem de ser numérico.");
const QString kMsgDigitosProcesso = QStringLiteral("O número de digitos do processo tem de ser numérico.");

// The plan is filled under these names and renamed onto tmpcli/tmppro in one step once
// complete, so tmpcli exists only with a whole plan beside it. tmpnumeracao records
// whether the database part of the plan has been committed.
const QString kTmpCli = QStringLiteral("tmpcli");
const QString kTmpPro = QStringLiteral("tmppro");
const QString kTmpEstado = QStringLiteral("tmpnumeracao");
// Suffix of the session-only plan tables used by a simulation and by the destination check before
// a real plan.
const QString kSufixoSimulacao = QStringLiteral("_sim");

// Plan rows marked converted per statement.
constexpr int kMarcasPorLote = 500;


// The work tables take the collation of clientes.codcliente and processos.codprocesso; a
// dependent table may have another one (another collation of one character set cannot
// even be compared), so where they differ a code crosses over converted.
struct ColacoesPassagem {
  Colacao cli, pro;  // the work tables' code columns
  Colacao coluna;    // the column being rewritten
};


// Holds one run's connection, file system, interaction and parameters, plus the digit widths and
// field names that Correr reads at its start before calling the other methods.
class Conversao {
 public:
  Conversao(Ligacao& l, SistemaFicheiros& fs, Interacao& i, const ParametrosMudarNumeracao& p)
      : l_(l), fs_(fs), i_(i), p_(p), plano_(l, kTmpCli, {kTmpPro}, kTmpEstado) {}

  ResultadoMudarNumeracao Correr();
  void Log(const QString& linha) { EscreverLogExecucao(p_.log, linha); }

 private:
  bool TipoNumeracaoNova();
  void VerificarDestinos(const PlanoNumeracao& plano);
  // The plan in tmpcli/tmppro, or, for a simulation, in temporary tables of this session
  // (tmpcli_sim/tmppro_sim) with nothing of the database changed.
  void CriarPlano(bool simulacao);
  void LerPlano(PlanoNumeracao& plano, const QString& sufixo = QString());
  ColacoesPassagem ColacoesPlano(bool simulacao);
  void ContarPlano(PlanoNumeracao& plano, const QString& tabCli, const QString& tabPro, bool simulacao);
  bool BaseDadosConvertida();
  void DigitosDoPlano(int& cliente, int& processo);
  void ConverterBaseDados();
  bool ConverterPastasProcessos();
  bool ConverterPastasClientes();
  void Marcar(const QString& tabela, const QString& campo, QStringList& codigos);
  // A folder step skipped: the code cannot be a folder name.
  void Ignorar(const QString& codigo) {
    const QString linha =
        QStringLiteral("O código \"%1\" não pode ser nome de pasta: a sua pasta não foi mudada.").arg(codigo);
    Log(linha);
    i_.Progresso(linha);
    // Collected for the final message and for the result's pastasIgnoradas; the callers still mark
    // the row done so a resumed run does not retry it.
    ignoradas_ << codigo;
  }

  Ligacao& l_;
  SistemaFicheiros& fs_;
  Interacao& i_;
  const ParametrosMudarNumeracao& p_;
  PlanoRetomavel plano_;  // tmpcli, tmppro and the state in tmpnumeracao
  // Parsed by LerDigitosNumeracao, so each lies in 0..30.
  int digCli_ = 0, digPro_ = 0;
  QStringList ignoradas_;
  // Columns of clientes/processos that receive the old code after the pass, as named by NomeCampo.
  QString campoCli_, campoPro_;  // quoted, or empty
};

// A database without the TipoNumeracao column counts as old numbering; otherwise only the value 1
// counts as new.
bool Conversao::TipoNumeracaoNova() {
  if (!ExisteCampo(l_, QStringLiteral("configescritorio"), QStringLiteral("TipoNumeracao"))) return false;
  return ObterTotal(l_, QStringLiteral("TipoNumeracao"), QStringLiteral("configescritorio")).toLongLong() ==
         1;
}

// True once the transaction of ConverterBaseDados has recorded bd = 1.
bool Conversao::BaseDadosConvertida() { return plano_.Feito(QStringLiteral("bd")); }

// The widths of the plan left by an interrupted run: recorded with it, or, for the plan of
// an earlier version, read off its new codes; -1 where the plan cannot tell.
void Conversao::DigitosDoPlano(int& cliente, int& processo) {
  // Recorded widths win; only an absent one (-1) is derived from the shortest new code. For
  // processes the part after the last '.' is measured, because new process codes are the client's
  // new code, a dot and the counter.
  cliente = processo = -1;
  cliente = plano_.Valor(QStringLiteral("digitoscliente"), -1);
  processo = plano_.Valor(QStringLiteral("digitosprocesso"), -1);
  // A null minimum, from an empty plan table, gives -1: the plan cannot tell.
  auto lido = [](const QVariant& v) { return v.isNull() ? -1 : v.toInt(); };
  if (cliente < 0) cliente = lido(ObterTotal(l_, QStringLiteral("min(char_length(codcliente2))"), kTmpCli));
  if (processo < 0)
    processo =
        lido(ObterTotal(l_, QStringLiteral("min(char_length(substring_index(codprocesso2, '.', -1)))"), kTmpPro));
}

// A code that no folder can have: its folder steps are skipped (and reported); the rest
// of the conversion goes on.
bool ServeDePasta(const QString& codigo) {
  // Turns the segment check's exception into a boolean.
  try {
    SistemaFicheiros::VerificarSegmento(codigo);
    return true;
  } catch (const ErroTabrivo&) {
    return false;
  }
}

// Before the database pass: every folder that the plan moves must find its destination
// free, or the documents of two codes would be merged into one folder. A destination that
// is the folder of another process of the same client that moves too is left to its turn.
void Conversao::VerificarDestinos(const PlanoNumeracao& plano) {
  // Keys go through ChaveCodigo, so a destination whose key matches a moving process folder of the
  // same old client is vacated in its own turn and not counted as taken.
  QHash<QString, QSet<QString>> origens;  // key of the old client -> keys of its moving process folders
  for (const LinhaPlanoNumeracao& l : plano.processos)
    if (ServeDePasta(SemZ(l.clienteAntigo)) && ServeDePasta(SemZ(l.antigo)))
      origens[ChaveCodigo(SemZ(l.clienteAntigo))].insert(ChaveCodigo(SemZ(l.antigo)));
  // A dangling link also blocks a destination, hence the separate isSymLink test.
  auto existe = [](const QString& caminho) { return QFileInfo::exists(caminho) || QFileInfo(caminho).isSymLink(); };
  for (const LinhaPlanoNumeracao& l : plano.processos) {
    const QString cliente = SemZ(l.clienteAntigo), antigo = SemZ(l.antigo);
    if (!ServeDePasta(cliente) || !ServeDePasta(antigo) || !ServeDePasta(l.novo)) continue;
    const QString pasta = fs_.Entrada(p_.raizDocumentos, cliente);
    const QString d1 = fs_.Entrada(pasta, antigo), d2 = fs_.Entrada(pasta, l.novo);
    // Nothing to check when the process has no folder or its old and new codes share a key, that
    // is, the same folder.
    if (!fs_.ExistePasta(d1) || ChaveCodigo(antigo) == ChaveCodigo(l.novo)) continue;
    // Example: client C1 has folders 0001 and 0002 and the plan moves 0001 to 0002 and 0002 to
    // 0003; 0002 exists but is among C1's moving folders, so no error is raised.
    if (existe(d2) && !origens.value(ChaveCodigo(cliente)).contains(ChaveCodigo(l.novo)))
      throw ErroTabrivo(QStringLiteral("A pasta \"%1\" do novo código do processo %2 já existe. Mude-a ou apague-a "
                                       "antes da conversão.")
                            .arg(d2, l.antigo));
  }
  // Client destinations get no such exemption: any existing entry at the new name stops the run.
  for (const LinhaPlanoNumeracao& l : plano.clientes) {
    const QString antigo = SemZ(l.antigo);
    if (!ServeDePasta(antigo) || !ServeDePasta(l.novo)) continue;
    if (!fs_.ExistePasta(fs_.Entrada(p_.raizDocumentos, antigo))) continue;
    const QString d2 = fs_.Entrada(p_.raizDocumentos, l.novo);
    if (existe(d2))
      throw ErroTabrivo(QStringLiteral("A pasta \"%1\" do novo código do cliente %2 já existe. Mude-a ou apague-a "
                                       "antes da conversão.")
                            .arg(d2, l.antigo));
  }
}

// For a real run the tables take PlanoRetomavel's new-suffix names and Publicar puts them in place
// at the end; for a simulation they are session temporary tables with the _sim suffix, dropped
// first so repeated simulations in one session start empty.
void Conversao::CriarPlano(bool simulacao) {
  const QString novo = simulacao ? kSufixoSimulacao : PlanoRetomavel::kSufixoNovo;
  const QString criar =
      simulacao ? QStringLiteral("create temporary table ") : QStringLiteral("create table ");
  if (simulacao) {
    for (const QString& t : {kTmpCli, kTmpPro})
      Executar(l_, QStringLiteral("drop temporary table if exists ") + CitarNome(t + novo));
  } else {
    plano_.PrepararNovo();
  }
  // The plan's code columns take the text definitions of clientes.codcliente and
  // processos.codprocesso; the client columns of tmppro use the client definition.
  const QString defCli = DefinicaoTexto(l_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const QString defPro = DefinicaoTexto(l_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  const QString cli = CitarNome(kTmpCli + novo), pro = CitarNome(kTmpPro + novo);

  if (!simulacao) Log(QStringLiteral("Cria Tabelas Temporarias"));
  Executar(l_, criar + cli + QStringLiteral(" (codcliente1 varchar(50)") + defCli +
                   QStringLiteral(" default '',codcliente2 varchar(50)") + defCli +
                   QStringLiteral(" default '', Convertido int default 0)"));
  Executar(
      l_, QStringLiteral("create index idx_tmpcli_codcliente1 on ") + cli + QStringLiteral(" (codcliente1)"));
  Executar(l_, criar + pro + QStringLiteral(" (codcliente1 varchar(50)") + defCli +
                   QStringLiteral(" default '',codcliente2 varchar(50)") + defCli +
                   QStringLiteral(" default '',codprocesso1 varchar(50)") + defPro +
                   QStringLiteral(" default '',codprocesso2 varchar(50)") + defPro +
                   QStringLiteral(" default '', Convertido int default 0)"));
  // The index names are the ones named by the force index hints in ExpressaoNova; renaming one
  // needs the other changed as well.
  Executar(l_, QStringLiteral("create index idx_tmpcli_codprocesso1 on ") + pro +
                   QStringLiteral(" (codprocesso1)"));
  // The clients that processes use but clientes lacks get a placeholder client; a
  // simulation reads them as if they had one.
  QString fonteClientes = QStringLiteral("clientes");
  if (simulacao) {
    // The union adds clients referenced only by processos without inserting them, so the simulated
    // plan covers the same clients the inserts below give a real run.
    fonteClientes = QStringLiteral(
        "(select codcliente from clientes union select distinct codcliente from processos "
        "where not codcliente in (select codcliente from clientes)) clientes");
  } else {
    // The widths belong to the plan: a continuation must not record others.
    plano_.CriarEstadoNovo({{QStringLiteral("bd"), 0},
                            {QStringLiteral("digitoscliente"), digCli_},
                            {QStringLiteral("digitosprocesso"), digPro_}});
    Log(QStringLiteral("Cria fichas de clientes inexistentes"));
    // Placeholder clients go into clientes before the plan is read, so processes with no client
    // row can join tmpcli below.
    Executar(l_, QStringLiteral(
                     "insert into clientes (codcliente, nome, historico,iva,vh) select distinct "
                     "codcliente,'Cliente Conversão', false,23,0 from processos where not codcliente in "
                     "(select codcliente from clientes)"));
  }

  // Codes that exist now: a new code never takes one of them.
  QSet<QString> ocupadosCli, ocupadosPro;
  {
    // Current codes are held through ChaveCodigo, so a counter value whose key matches any of them
    // is skipped.
    QSqlQuery q = Executar(l_, QStringLiteral("select codcliente from ") + fonteClientes);
    while (q.next()) ocupadosCli.insert(ChaveCodigo(Texto(q.value(0))));
    QSqlQuery r = Executar(l_, QStringLiteral("select codprocesso from processos"));
    while (r.next()) ocupadosPro.insert(ChaveCodigo(Texto(r.value(0))));
  }

  if (!simulacao) Log(QStringLiteral("Preenche a tabela temporaria de clientes"));
  std::vector<QVariantList> linhas;
  {
    // Only clients whose code starts with C or S are planned, sorted by ano and then by the code
    // from its seventh character. ano is characters 2 to 5, trimmed: four characters stay as they
    // are, two starting with 0 get '20' in front, anything else gets '19'. Example: C07 followed
    // by spaces trims to 07, giving 2007; C95 gives 1995.
    QSqlQuery q = Executar(
        l_,
        QStringLiteral(
            "select  codcliente,  case when length(trim(substring(codcliente,2,4))) = 4 then "
            "trim(substring(codcliente,2,4))  when length(trim(substring(codcliente,2,4))) = 2 and "
            "substring(trim(substring(codcliente,2,4)),1,1) =0 then "
            "concat('20',trim(substring(codcliente,2,4))) "
            " else concat('19',trim(substring(codcliente,2,4)))  end As ano  From ") +
            fonteClientes +
            QStringLiteral(
                "  where substring(codcliente,1,1) in ('C','S')  order by ano, substring(codcliente,7) "));
    // New codes are consecutive counter values padded to digCli_: with 4 digits the first client
    // gets 0001; if 0001 is taken it gets 0002, and the counter continues from there.
    qint64 contador = 1;
    const int maximo = ComprimentoMaximoCodigo(l_, TipoCodigo::Cliente);
    while (q.next()) {
      QString codigo = FormatarContador(contador, digCli_);
      while (ocupadosCli.contains(ChaveCodigo(codigo))) codigo = FormatarContador(++contador, digCli_);
      // Throws when the padded code is longer than the maximum read for the client code column.
      VerificarComprimentoCodigo(codigo, maximo);
      // Reserving the new code too keeps two planned clients from sharing one.
      ocupadosCli.insert(ChaveCodigo(codigo));
      linhas.push_back({Texto(q.value(0)), codigo});
      ++contador;
    }
  }
  InserirLinhas(l_, cli, QStringLiteral("(codcliente1,codcliente2)"), linhas);

  if (!simulacao) Log(QStringLiteral("Preenche a tabela temporaria de processos"));
  linhas.clear();
  {
    // The inner join leaves out processes whose client is not in the plan. Per client they are
    // ordered by ano, taken from the first four characters of the code under the same rule, then
    // by the rest of the code.
    QSqlQuery q = Executar(
        l_,
        QStringLiteral(
            "select codcliente,  codprocesso,  case when length(trim(substring(codprocesso,1,4))) = 4 then "
            "trim(substring(codprocesso,1,4))  when length(trim(substring(codprocesso,1,4))) = 2 and "
            "substring(trim(substring(codprocesso,1,4)),1,1) =0 then "
            "concat('20',trim(substring(codprocesso,1,4)))  else "
            "concat('19',trim(substring(codprocesso,1,4))) "
            " end As ano , trim(substring(codprocesso, 5)) As sufixoprocesso, codcliente2 From processos "
            "inner "
            "join ") +
            cli +
            QStringLiteral(" tmpcli on processos.codcliente=tmpcli.codcliente1  order by codcliente, ano, "
                           "sufixoprocesso "));
    QString anterior;
    bool primeiro = true;
    qint64 contador = 1;
    const int maximo = ComprimentoMaximoCodigo(l_, TipoCodigo::Processo);
    while (q.next()) {
      const QString cliente = Texto(q.value(0));
      // The counter restarts at 1 for each old client; the rows arrive grouped by client through
      // the order by.
      if (primeiro || cliente != anterior) {
        contador = 1;
        anterior = cliente;
        primeiro = false;
      }
      const QString base = Texto(q.value(4)) + QLatin1Char('.');
      // New process codes are the client's new code, a dot and the padded counter: client 0003
      // with digPro_ 2 gives 0003.01 first.
      QString codigo = base + FormatarContador(contador, digPro_);
      while (ocupadosPro.contains(ChaveCodigo(codigo))) codigo = base + FormatarContador(++contador, digPro_);
      VerificarComprimentoCodigo(codigo, maximo);
      ocupadosPro.insert(ChaveCodigo(codigo));
      linhas.push_back({cliente, Texto(q.value(4)), Texto(q.value(1)), codigo});
      ++contador;
    }
  }
  InserirLinhas(l_, pro, QStringLiteral("(codcliente1,codcliente2,codprocesso1,codprocesso2)"), linhas);

  // The database's own comparison has the last word: no new code may meet a code in use.
  const qint64 choques =
      ObterTotal(l_, QStringLiteral("count(*)"),
                 cli + QStringLiteral(" n join clientes c on c.codcliente = n.codcliente2"))
          .toLongLong() +
      ObterTotal(l_, QStringLiteral("count(*)"),
                 pro + QStringLiteral(" n join processos p on p.codprocesso = n.codprocesso2"))
          .toLongLong();
  if (choques != 0)
    throw ErroTabrivo(
        QStringLiteral("O plano de conversão daria a %1 registo(s) um código já existente.").arg(choques));

  // Fresh statistics, so the pass looks codes up through the index of the plan.
  Executar(l_, QStringLiteral("analyze table ") + cli + QStringLiteral(", ") + pro);
  // A simulation stops here with nothing published; a real plan becomes tmpcli/tmppro only now
  // that it is whole.
  if (simulacao) return;
  plano_.Publicar();
}

// Only rows with Convertido=0 are read, so on a resumed run the folder steps see just what is
// left. Client rows carry only their old and new codes.
void Conversao::LerPlano(PlanoNumeracao& plano, const QString& sufixo) {
  QSqlQuery q =
      Executar(l_, QStringLiteral("select codprocesso1,codprocesso2,codcliente1,codcliente2 from ") +
                       CitarNome(kTmpPro + sufixo) + QStringLiteral(" where Convertido=0"));
  while (q.next())
    plano.processos.push_back({Texto(q.value(0)), Texto(q.value(1)), Texto(q.value(2)), Texto(q.value(3))});
  QSqlQuery r = Executar(l_, QStringLiteral("select codcliente1,codcliente2 from ") +
                                 CitarNome(kTmpCli + sufixo) + QStringLiteral(" where Convertido=0"));
  while (r.next()) plano.clientes.push_back({Texto(r.value(0)), Texto(r.value(1)), {}, {}});
}

// The tables and columns rewritten in one pass: every client-keyed and process-keyed
// column, grouped by table.
struct ColunaPassagem {
  QString campo;
  TipoCodigo tipo;
};

// Tables keep first-seen order, processes' catalogue first; within a table a column is skipped
// when one of the same kind is already listed, since the test compares kinds, not names.
std::vector<std::pair<QString, std::vector<ColunaPassagem>>> TabelasPassagem() {
  std::vector<std::pair<QString, std::vector<ColunaPassagem>>> r;
  auto juntar = [&r](const std::vector<CampoCodigo>& lista) {
    for (const CampoCodigo& c : lista) {
      const QString t = QString::fromLatin1(c.tabela);
      auto it = std::find_if(r.begin(), r.end(), [&](const auto& e) { return e.first == t; });
      if (it == r.end()) {
        r.push_back({t, {}});
        it = r.end() - 1;
      }
      // A column in both lists (the paths, the notes) is rewritten once for both owners.
      if (std::any_of(it->second.begin(), it->second.end(),
                      [&](const ColunaPassagem& k) { return k.tipo == c.tipo; }))
        continue;
      it->second.push_back({QString::fromLatin1(c.campo), c.tipo});
    }
  };
  juntar(CamposCodigoProcesso());
  juntar(CamposCodigoCliente());
  return r;
}

// The new value of a column in one set-based pass, t being the table's alias.
QString ExpressaoNova(const ColunaPassagem& c, const QString& tabCli, const QString& tabPro,
                      const ColacoesPassagem& k) {
  const QString campo = QStringLiteral("t.") + CitarNome(c.campo);
  auto novoCli = [&](const QString& chave) {
    return QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.codcliente2"), k.coluna, k.cli) +
           QStringLiteral(" from ") + tabCli +
           QStringLiteral(" m force index (idx_tmpcli_codcliente1) where m.codcliente1 = ") +
           ComoPlano(chave, k.coluna, k.cli) + QLatin1Char(')');
  };
  auto novoPro = [&](const QString& chave, const QString& alemDisso = QString()) {
    return QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.codprocesso2"), k.coluna, k.pro) +
           QStringLiteral(" from ") + tabPro +
           QStringLiteral(" m force index (idx_tmpcli_codprocesso1) where m.codprocesso1 = ") +
           ComoPlano(chave, k.coluna, k.pro) + alemDisso + QLatin1Char(')');
  };
  switch (c.tipo) {
    case TipoCodigo::Cliente:
      return QStringLiteral("coalesce(") + novoCli(campo) + QStringLiteral(", ") + campo + QLatin1Char(')');
    case TipoCodigo::Processo:
      return QStringLiteral("coalesce(") + novoPro(campo) + QStringLiteral(", ") + campo + QLatin1Char(')');
    // Example: with client 0012 planned as 0003, C0012 becomes C0003 and D0012 stays.
    case TipoCodigo::Conta:
      // "C" + client code follows the client; any other account stays.
      return QStringLiteral("case when left(") + campo + QStringLiteral(", 1) = 'C' then coalesce(concat('C', ") +
             novoCli(QStringLiteral("substring(") + campo + QStringLiteral(", 2)")) + QStringLiteral("), ") + campo +
             QStringLiteral(") else ") + campo + QStringLiteral(" end");
    // Nota rows name their owner in t.tabela, so t.chave is looked up in the client or the process
    // plan accordingly; other owners keep their key.
    case TipoCodigo::Nota:
      return QStringLiteral("case t.tabela when 'clientes' then coalesce(") +
             novoCli(QStringLiteral("t.chave")) +
             QStringLiteral(", t.chave) when 'processos' then coalesce(") +
             novoPro(QStringLiteral("t.chave")) + QStringLiteral(", t.chave) else t.chave end");
    case TipoCodigo::Caminho: {
      // "Pendentes\<client>\<process>\rest": the client segment follows the client's new
      // code, the process segment the new code of that client's process; paths outside
      // "Pendentes\" stay as they are.
      const PartesCaminhoSql partes = PartesCaminho();
      const QString &seg2 = partes.cliente, &depois2 = partes.depoisCliente, &seg3 = partes.pasta,
                    &resto = partes.resto;
      const QString cli =
          QStringLiteral("coalesce(") + novoCli(seg2) + QStringLiteral(", ") + seg2 + QLatin1Char(')');
      const QString pro =
          QStringLiteral("coalesce(") +
          novoPro(seg3, QStringLiteral(" and m.codcliente1 = ") + ComoPlano(seg2, k.coluna, k.cli)) +
          QStringLiteral(", ") + seg3 + QLatin1Char(')');
      // The like pattern reaches SQL as 'Pendentes\\\\%', one literal backslash after Pendentes
      // under LIKE's own escaping, and left(t.caminho, 10) keeps the stored spelling. The process
      // lookup also requires the old client to match. Example: with C1 planned as 0001 and its P1
      // as 0001.01, Pendentes\C1\P1\a becomes Pendentes\0001\0001.01\a.
      return QStringLiteral(
                 "case when t.caminho like 'Pendentes\\\\\\\\%' then concat(left(t.caminho, 10), ") +
             cli + QStringLiteral(", case when ") + depois2 +
             QStringLiteral(" = '' then '' else concat('\\\\', ") + pro + QStringLiteral(", ") + resto +
             QStringLiteral(") end) else t.caminho end");
    }
  }
  // Reached only for a kind value the switch does not list; the column is then set to itself.
  return campo;
}

// The column's own collation is filled in per column by the caller; a real run reads the plan
// collations from tmpcli/tmppro.
ColacoesPassagem Conversao::ColacoesPlano(bool simulacao) {
  // A simulation's tables are temporary (not in information_schema) and made like these.
  if (simulacao)
    return {LerColacao(l_, QStringLiteral("clientes"), QStringLiteral("codcliente")),
            LerColacao(l_, QStringLiteral("processos"), QStringLiteral("codprocesso")),
            {}};
  return {LerColacao(l_, kTmpCli, QStringLiteral("codcliente1")),
          LerColacao(l_, kTmpPro, QStringLiteral("codprocesso1")),
          {}};
}

// Counts per existing table and planned column the rows the pass would change, with the same
// expression as ConverterBaseDados; the null-safe <=> counts a NULL that stays NULL as unchanged.
void Conversao::ContarPlano(PlanoNumeracao& plano, const QString& tabCli, const QString& tabPro,
                            bool simulacao) {
  ColacoesPassagem k = ColacoesPlano(simulacao);
  for (const auto& [tabela, colunas] : TabelasPassagem()) {
    // Catalogued tables missing from this database are skipped.
    if (!ExisteTabela(l_, tabela)) continue;
    for (const ColunaPassagem& c : colunas) {
      const QString campo = c.campo;
      k.coluna = LerColacao(l_, tabela, campo);
      const QString expr = ExpressaoNova(c, tabCli, tabPro, k);
      const qint64 n = ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(tabela) + QStringLiteral(" t"),
                                  QStringLiteral("not (") + expr + QStringLiteral(" <=> t.") +
                                      CitarNome(campo) + QLatin1Char(')'))
                           .toLongLong();
      plano.linhas.push_back({tabela + QLatin1Char('.') + campo, n});
    }
  }
}

void Conversao::ConverterBaseDados() {
  // Every table is rewritten inside one EmTransacao call, with the bd flag recorded last, so the
  // flag is written only after every update ran.
  const auto tabelas = TabelasPassagem();
  const qint64 total = static_cast<qint64>(tabelas.size());
  ColacoesPassagem k = ColacoesPlano(false);
  // The work tables of an interrupted run of an earlier version of this tool have no record
  // of the database part: none of it was done as one pass.
  if (!plano_.TemEstado()) plano_.CriarEstado({{QStringLiteral("bd"), 0}});
  EmTransacao(l_, [&] {
    qint64 feito = 0;
    for (const auto& [tabela, colunas] : tabelas) {
      i_.Progresso(QStringLiteral("A converter a tabela %1").arg(tabela), feito++, total);
      QStringList sets;
      // One update per table sets every planned column of it.
      for (const ColunaPassagem& c : colunas) {
        const QString campo = c.campo;
        k.coluna = LerColacao(l_, tabela, campo);
        sets << QStringLiteral("t.") + CitarNome(campo) + QStringLiteral(" = ") +
                    ExpressaoNova(c, CitarNome(kTmpCli), CitarNome(kTmpPro), k);
      }
      Executar(l_, QStringLiteral("update ") + CitarNome(tabela) + QStringLiteral(" t set ") +
                       sets.join(QStringLiteral(", ")));
    }
    // The join matches the new codes, so copying the old code into the optional fields runs after
    // the table pass has written them.
    if (!campoPro_.isEmpty())
      Executar(l_,
               QStringLiteral("update processos p join tmppro m on p.codprocesso = m.codprocesso2 set p.") +
                   campoPro_ + QStringLiteral(" = m.codprocesso1"));
    if (!campoCli_.isEmpty())
      Executar(l_, QStringLiteral("update clientes c join tmpcli m on c.codcliente = m.codcliente2 set c.") +
                       campoCli_ + QStringLiteral(" = m.codcliente1"));
    plano_.Registar(QStringLiteral("bd"), 1);
    return true;
  });
  ProgressoTerminado(i_, QStringLiteral("Tabelas convertidas (%1 de %1)").arg(total), total);
}

void Conversao::Marcar(const QString& tabela, const QString& campo, QStringList& codigos) {
  // Sets Convertido=1 for the listed codes of campo; clearing the list lets the caller start its
  // next batch empty.
  MarcasEmGrupo marcas(l_, tabela, QStringLiteral("Convertido=1"), campo, static_cast<int>(codigos.size()) + 1);
  for (const QString& c : codigos) marcas.Marcar(c);
  marcas.Gravar();
  codigos.clear();
}

// Marks rows done in tmppro every kMarcasPorLote codes and on cancel, so a resumed run re-reads
// only unmarked rows; folders moved since the last batch stay unmarked when the run stops without
// a cancel.
bool Conversao::ConverterPastasProcessos() {
  PlanoNumeracao plano;
  LerPlano(plano);
  const qint64 total = static_cast<qint64>(plano.processos.size());
  QStringList feitos;
  QString anterior;
  bool primeiro = true;
  qint64 n = 0;
  for (const LinhaPlanoNumeracao& linha : plano.processos) {
    if (i_.Cancelado()) {
      Marcar(QStringLiteral("tmppro"), QStringLiteral("codprocesso1"), feitos);
      return false;
    }
    i_.Progresso(QStringLiteral("A mudar o processo %1 para %2 (%3 de %4)")
                     .arg(linha.antigo, linha.novo)
                     .arg(n + 1)
                     .arg(total),
                 n, total);
    // Rows whose codes cannot be folder names are marked done without a folder step, so they are
    // not retried.
    if (!ServeDePasta(SemZ(linha.clienteAntigo)) || !ServeDePasta(SemZ(linha.antigo))) {
      Ignorar(SemZ(linha.antigo));
      feitos << linha.antigo;
      ++n;
      continue;
    }
    QString origem;
    // MudarPastaGeral is called with the client codes whenever the old client differs from the
    // previous row's, before that client's process move.
    if (primeiro || linha.clienteAntigo != anterior) {
      MudarPastaGeral(fs_, QString(), QString(), linha.clienteAntigo, linha.clienteNovo, origem, QString(),
                      true, p_.raizDocumentos, p_.log);
      anterior = linha.clienteAntigo;
      primeiro = false;
    }
    Log(QStringLiteral("Mudar processo: codigoprocessoantigo ==> codigoprocessonovo"));
    // origem is an output of the previous call, cleared so the process move starts from an empty
    // value.
    origem.clear();
    MudarPastaProcesso(fs_, linha.antigo, linha.novo, linha.clienteAntigo, linha.clienteNovo, origem,
                       QString(), true, p_.raizDocumentos, p_.log);
    feitos << linha.antigo;
    if (feitos.size() >= kMarcasPorLote)
      Marcar(QStringLiteral("tmppro"), QStringLiteral("codprocesso1"), feitos);
    ++n;
  }
  // Marks the last partial batch before reporting completion.
  Marcar(QStringLiteral("tmppro"), QStringLiteral("codprocesso1"), feitos);
  ProgressoTerminado(i_, QStringLiteral("Processos mudados (%1 de %1)").arg(total), total);
  return true;
}

// Same batching, skipping and cancel rules as ConverterPastasProcessos, over tmpcli.
bool Conversao::ConverterPastasClientes() {
  PlanoNumeracao plano;
  LerPlano(plano);
  const qint64 total = static_cast<qint64>(plano.clientes.size());
  QStringList feitos;
  qint64 n = 0;
  for (const LinhaPlanoNumeracao& linha : plano.clientes) {
    if (i_.Cancelado()) {
      Marcar(QStringLiteral("tmpcli"), QStringLiteral("codcliente1"), feitos);
      return false;
    }
    i_.Progresso(QStringLiteral("A mudar o cliente %1 para %2 (%3 de %4)")
                     .arg(linha.antigo, linha.novo)
                     .arg(n + 1)
                     .arg(total),
                 n, total);
    if (!ServeDePasta(SemZ(linha.antigo))) {
      Ignorar(SemZ(linha.antigo));
      feitos << linha.antigo;
      ++n;
      continue;
    }
    Log(QStringLiteral("Mudar cliente: codigoclienteantigo ==> codigoclientenovo"));
    QString origem;
    MudarPastaCliente(fs_, linha.antigo, linha.novo, origem, QString(), false, p_.raizDocumentos, p_.log);
    feitos << linha.antigo;
    if (feitos.size() >= kMarcasPorLote)
      Marcar(QStringLiteral("tmpcli"), QStringLiteral("codcliente1"), feitos);
    ++n;
  }
  Marcar(QStringLiteral("tmpcli"), QStringLiteral("codcliente1"), feitos);
  ProgressoTerminado(i_, QStringLiteral("Clientes mudados (%1 de %1)").arg(total), total);
  return true;
}

ResultadoMudarNumeracao Conversao::Correr() {
  ResultadoMudarNumeracao r;
  // Invalid widths end the run with a message and an empty result before any statement runs.
  if (!LerDigitosNumeracao(p_.digitosCliente, digCli_)) {
    i_.Mensagem(kMsgDigitosCliente);
    return r;
  }
  if (!LerDigitosNumeracao(p_.digitosProcesso, digPro_)) {
    i_.Mensagem(kMsgDigitosProcesso);
    return r;
  }
  if (!p_.campoClientes.isEmpty()) campoCli_ = NomeCampo(l_, QStringLiteral("clientes"), p_.campoClientes);
  if (!p_.campoProcessos.isEmpty()) campoPro_ = NomeCampo(l_, QStringLiteral("processos"), p_.campoProcessos);

  // A long run must not hold locks on rows it only reads.
  Executar(l_, QStringLiteral("set session transaction isolation level read committed"));
  // The path statements write the backslash of the stored paths as an escape sequence.
  Executar(l_,
           QStringLiteral("set session sql_mode = replace(@@session.sql_mode, 'NO_BACKSLASH_ESCAPES', '')"));

  // The folders are moved under this root: a mistyped one stops the run before anything.
  if (!fs_.ExistePasta(p_.raizDocumentos))
    throw ErroTabrivo(QStringLiteral("A pasta de documentos \"%1\" não existe.").arg(p_.raizDocumentos));

  Log(QStringLiteral("Verifica numeração"));
  // A database already on the new numbering is left as it is.
  if (TipoNumeracaoNova()) {
    i_.Mensagem(QStringLiteral("O tipo de numeração já é a nova numeração."));
    return r;
  }

  Log(QStringLiteral("Verifica existencia tabelas temporarias"));
  bool continuar = false;
  if (plano_.Existe()) {
    // Once the codes are new in the database, dropping the plan would leave document
    // folders under their old names with nothing to find them by.
    const DecisaoPlano decisao = DecidirPlanoAnterior(
        i_, p_.anterior,
        QStringLiteral("Já existe uma tabela de conversão de numeração. Pretende continuar a conversão?\n"
                       "Se anular vai ser apagada a tabela temporária e será iniciada nova conversão."),
        Botoes::SimNaoCancelar,
        [this] {
          // The state passed with its own message: database pass done while unconverted plan rows
          // remain.
          return BaseDadosConvertida() &&
                 ObterTotal(l_, QStringLiteral("count(*)"), kTmpPro, QStringLiteral("Convertido=0")).toLongLong() +
                         ObterTotal(l_, QStringLiteral("count(*)"), kTmpCli, QStringLiteral("Convertido=0"))
                             .toLongLong() >
                     0;
        },
        QStringLiteral("A base de dados já tem a numeração nova desta conversão e faltam mudar pastas de "
                       "documentos. Continue a conversão para a terminar."));
    if (decisao == DecisaoPlano::Parar) return r;
    r.anterior = decisao == DecisaoPlano::Continuar ? Anterior::Continuar : Anterior::Recomecar;
    if (decisao == DecisaoPlano::Continuar) {
      continuar = true;
      // The codes of the plan have its widths; the office's settings must say the same.
      int cli = 0, pro = 0;
      // Example: the plan recorded 4 client digits and the parameters give 5, so the run stops; a
      // width of -1 (unknown) accepts any value.
      DigitosDoPlano(cli, pro);
      if ((cli >= 0 && cli != digCli_) || (pro >= 0 && pro != digPro_)) {
        i_.Mensagem(QStringLiteral("A conversão interrompida foi planeada com %1 dígitos de cliente e %2 de "
                                   "processo. Continue-a com os mesmos dígitos.")
                        .arg(cli)
                        .arg(pro));
        return r;
      }
    } else if (!p_.simular) {
      // Starting over drops the old plan; a simulation keeps it, as it writes nothing.
      plano_.Apagar();
    }
  }

  if (p_.simular) {
    r.plano.continuacao = continuar;
    if (continuar) {
      LerPlano(r.plano);
      // With the database pass done there is nothing left to count; otherwise the counts come from
      // the published tables.
      if (!BaseDadosConvertida()) ContarPlano(r.plano, CitarNome(kTmpCli), CitarNome(kTmpPro), false);
    } else {
      // The plan in temporary tables of this session only: nothing of the database changes.
      CriarPlano(true);
      LerPlano(r.plano, kSufixoSimulacao);
      VerificarDestinos(r.plano);
      ContarPlano(r.plano, CitarNome(kTmpCli + kSufixoSimulacao), CitarNome(kTmpPro + kSufixoSimulacao),
                  true);
    }
    // Lists the folder moves: process folders that exist under their old client folder with their
    // new code, and client folders with their full new path.
    for (const LinhaPlanoNumeracao& linha : r.plano.processos) {
      if (!ServeDePasta(SemZ(linha.clienteAntigo)) || !ServeDePasta(SemZ(linha.antigo))) {
        r.pastasIgnoradas << SemZ(linha.antigo);
        continue;
      }
      const QString d1 =
          fs_.Entrada(fs_.Entrada(p_.raizDocumentos, SemZ(linha.clienteAntigo)), SemZ(linha.antigo));
      if (fs_.ExistePasta(d1)) r.plano.pastas << d1 + QStringLiteral(" -> ") + linha.novo;
    }
    for (const LinhaPlanoNumeracao& linha : r.plano.clientes) {
      if (!ServeDePasta(SemZ(linha.antigo))) {
        r.pastasIgnoradas << SemZ(linha.antigo);
        continue;
      }
      const QString d1 = fs_.Entrada(p_.raizDocumentos, SemZ(linha.antigo));
      if (fs_.ExistePasta(d1))
        r.plano.pastas << d1 + QStringLiteral(" -> ") +
                              SistemaFicheiros::Juntar(p_.raizDocumentos, linha.novo);
    }
    r.planeado = true;
    return r;
  }

  if (!continuar) {
    // Refused before anything changes: the plan is made in this session's own tables first.
    {
      PlanoNumeracao previsto;
      CriarPlano(true);
      LerPlano(previsto, kSufixoSimulacao);
      VerificarDestinos(previsto);
    }
    // The real plan is built only once the destination check of the session plan has passed.
    CriarPlano(false);
  }
  // Re-read from the published tables, so a resumed run reports only rows still at Convertido=0.
  LerPlano(r.plano);
  r.planeado = true;

  Log(QStringLiteral("Muda a numeração dos processos"));
  if (!BaseDadosConvertida()) ConverterBaseDados();
  // Process folders move before client folders; a cancel in either returns with cancelado set and
  // the plan left for a later continuation.
  if (!ConverterPastasProcessos()) {
    r.cancelado = true;
    r.pastasIgnoradas = ignoradas_;
    return r;
  }
  Log(QStringLiteral("Muda a numeração dos clientes"));
  if (!ConverterPastasClientes()) {
    r.cancelado = true;
    r.pastasIgnoradas = ignoradas_;
    return r;
  }

  // The plan is dropped only after every folder step finished; the settings then record new
  // numbering and the widths used.
  plano_.Apagar();
  Executar(
      l_,
      QStringLiteral("update configescritorio set TipoNumeracao=1, DigitosCodCliente=?,DigitosCodProcesso=?"),
      {digCli_, digPro_});
  r.terminado = true;
  r.pastasIgnoradas = ignoradas_;
  if (!ignoradas_.isEmpty())
    i_.Mensagem(QStringLiteral("Estes códigos não podem ser nomes de pastas e as suas pastas não foram mudadas: ") +
                ignoradas_.join(QStringLiteral(", ")));
  i_.Mensagem(QStringLiteral("Processamento terminado"));
  return r;
}

}  // namespace

// Returns the first message that applies, or an empty string when both widths are valid.
QString ErroDigitosNumeracao(const QString& digitosCliente, const QString& digitosProcesso) {
  int n = 0;
  if (!LerDigitosNumeracao(digitosCliente, n)) return kMsgDigitosCliente;
  if (!LerDigitosNumeracao(digitosProcesso, n)) return kMsgDigitosProcesso;
  return {};
}

// Surrounding spaces are accepted: "05" gives 5, while "31", "-1" and "abc" are refused. digitos
// is written even when the text is refused.
bool LerDigitosNumeracao(const QString& texto, int& digitos) {
  bool ok = false;
  digitos = texto.trimmed().toInt(&ok);
  return ok && digitos >= 0 && digitos <= 30;
}

// Pads with zeros and never cuts: (7, 4) gives 0007, (12345, 4) gives 12345, and 0 digits gives
// the bare number.
QString FormatarContador(qint64 contador, int digitos) {
  return QString::number(contador).rightJustified(digitos, QLatin1Char('0'));
}

// Each call uses a fresh Conversao, so no state carries over between runs.
ResultadoMudarNumeracao MudarNumeracao(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                       const ParametrosMudarNumeracao& parametros) {
  Conversao c(ligacao, fs, interacao, parametros);
  return c.Correr();
}

}  // namespace tabrivo
