// The kinds of finding, told to a person, and the three forms of the report.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "maintenance/VerificarInstalacao.h"

namespace tabrivo {

namespace {

// One kind of finding: chave is the stable key written to the TSV and JSON reports, while titulo
// and explicacao are shown to a person and are read as UTF-8.
struct DescricaoTipo {
  TipoAchado tipo;
  const char* chave;
  const char* titulo;
  const char* explicacao;
};

// Built once; the order of this list is the order of TiposAchado and so the order of the sections
// in the text report.
const std::vector<DescricaoTipo>& Descricoes() {
  using T = TipoAchado;
  static const std::vector<DescricaoTipo> d = {
      {T::LinhaSemCliente, "linha-sem-cliente", "Linhas sem cliente",
       "Linhas cujo código de cliente não é de nenhum cliente. Passariam a pertencer a quem recebesse esse código "
       "numa renumeração, compactação ou junção."},
      {T::LinhaSemProcesso, "linha-sem-processo", "Linhas sem processo",
       "Linhas cujo código de processo não é de nenhum processo. Passariam a pertencer a quem recebesse esse "
       "código."},
      {T::ProcessoSemCliente, "processo-sem-cliente", "Processos sem cliente",
       "Processos cujo cliente não existe. A renumeração cria-lhes um cliente \"Cliente Conversão\"; as outras "
       "ferramentas deixam-nos para trás."},
      {T::CodigoDuplicado, "codigo-duplicado", "Códigos repetidos",
       "Mais de um registo com o mesmo código, tal como a base de dados compara os textos (maiúsculas e espaços "
       "finais não contam). As linhas desse código não se sabe de qual são."},
      {T::ContaSemCliente, "conta-sem-cliente", "Contas sem cliente",
       "Lançamentos de contasc cujo código (\"C\" seguido do código do cliente) não é de nenhum cliente."},
      {T::NotaSemRegisto, "nota-sem-registo", "Notas sem registo",
       "Notas (popups) cuja chave não é de nenhum cliente ou processo da tabela que indicam."},
      {T::LinhaSemCabecalho, "linha-sem-cabecalho", "Linhas sem cabeçalho",
       "Linhas (de planos, avenças ou credores) cujo cabeçalho já não existe: nenhuma ferramenta as leva consigo."},
      {T::DocumentoSemFicheiro, "documento-sem-ficheiro", "Documentos sem ficheiro",
       "Documentos registados (arqdoc) com caminho na pasta dos pendentes que não aponta para nenhum ficheiro."},
      {T::PastaSemCliente, "pasta-sem-cliente", "Pastas sem cliente",
       "Pastas de cliente cujo nome não é o código de nenhum cliente, como as lista \"Pastas sem Cliente\". As "
       "que têm de ficar dizem porquê."},
      {T::PastaProcessoNoutroCliente, "pasta-processo-noutro-cliente", "Pastas de processo noutro cliente",
       "Pastas de processo dentro da pasta de um cliente que não é o do processo: os documentos não estão onde o "
       "processo os procura."},
      {T::CodigoSemPasta, "codigo-sem-pasta", "Códigos que não podem ser pastas",
       "Códigos vazios ou com separadores, \".\" ou \"..\": nenhuma pasta pode ter esse nome, e as ferramentas "
       "saltam as pastas deles."},
      {T::CodigoLongo, "codigo-longo", "Códigos demasiado longos",
       "Códigos mais longos do que alguma coluna onde uma mudança de código os escreveria: a mudança pararia a "
       "meio."},
      {T::TrabalhoPorTerminar, "trabalho-por-terminar", "Execuções por terminar",
       "Tabelas de trabalho de uma renumeração, compactação, separação, junção ou importação que não terminou. "
       "Enquanto existirem, nenhuma pasta sem cliente é apagada."},
      {T::NumeracaoConfigurada, "numeracao", "Numeração",
       "Códigos em uso que não seguem a numeração registada em configescritorio (nova ou antiga, e os dígitos)."},
      {T::FicheirosSemRegisto, "ficheiros-sem-registo", "Ficheiros sem registo (informação)",
       "Ficheiros das pastas dos clientes que nenhum documento registado (arqdoc) indica. É só informação: as "
       "ferramentas levam-nos com as pastas."},
  };
  return d;
}

// A linear search; a type not in the list falls back to the first entry.
const DescricaoTipo& Descricao(TipoAchado tipo) {
  for (const DescricaoTipo& d : Descricoes())
    if (d.tipo == tipo) return d;
  return Descricoes().front();
}

// A value on one line of a tab-separated file: tabs, line breaks and backslashes escaped.
QString CampoTsv(QString s) {
  // Backslashes are doubled first, so the escapes added after are not doubled again: a real tab
  // becomes "\t", while a value that held a backslash then "t" becomes "\\t", and the two stay
  // apart.
  s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  return s;
}

}  // namespace

const std::vector<TipoAchado>& TiposAchado() {
  // Taken from Descricoes, in its order, once on the first call.
  static const std::vector<TipoAchado> t = [] {
    std::vector<TipoAchado> r;
    for (const DescricaoTipo& d : Descricoes()) r.push_back(d.tipo);
    return r;
  }();
  return t;
}

// The key is ASCII and read as Latin-1; the title and explanation may hold accented letters and
// are read as UTF-8.
QString ChaveTipo(TipoAchado tipo) { return QString::fromLatin1(Descricao(tipo).chave); }
QString TituloTipo(TipoAchado tipo) { return QString::fromUtf8(Descricao(tipo).titulo); }
QString ExplicacaoTipo(TipoAchado tipo) { return QString::fromUtf8(Descricao(tipo).explicacao); }
// Only FicheirosSemRegisto is informative, so it is shown apart and Problemas does not count it.
bool TipoInformativo(TipoAchado tipo) { return tipo == TipoAchado::FicheirosSemRegisto; }

QString AchadosTexto(const ResultadoVerificar& r) {
  QString s;
  // Problemas counts findings, not their quantities.
  const qint64 problemas = r.Problemas();
  s += problemas == 0 ? QStringLiteral("Nenhum problema encontrado.\n")
                      : QStringLiteral("Problemas encontrados: %1\n").arg(problemas);
  // A cancelled check still lists what it found before the cancel.
  if (r.cancelado) s += QStringLiteral("Verificação cancelada: a lista está incompleta.\n");
  // Sections come in TiposAchado order; a type with no finding writes nothing, because its title
  // is written only before its first finding.
  for (TipoAchado tipo : TiposAchado()) {
    bool titulo = false;
    if (TipoInformativo(tipo)) {
      // Told in one line: how many files in how many folders.
      qint64 ficheiros = 0, pastas = 0;
      // Each finding of this type counts as one folder: findings with quantities 5, 2 and 1 give
      // "8 ficheiros em 3 pastas".
      for (const Achado& a : r.achados) {
        if (a.tipo != tipo) continue;
        ficheiros += a.quantidade;
        ++pastas;
      }
      if (pastas > 0)
        s += QStringLiteral("\n%1\n  %2\n  - %3 ficheiros em %4 pastas\n")
                 .arg(TituloTipo(tipo), ExplicacaoTipo(tipo))
                 .arg(ficheiros)
                 .arg(pastas);
      continue;
    }
    for (const Achado& a : r.achados) {
      if (a.tipo != tipo) continue;
      if (!titulo) {
        s += QStringLiteral("\n%1\n  %2\n").arg(TituloTipo(tipo), ExplicacaoTipo(tipo));
        titulo = true;
      }
      s += QStringLiteral("  - %1").arg(a.local);
      // The code is added only when it says more than the place does.
      if (!a.codigo.isEmpty() && a.codigo != a.local) s += QStringLiteral("  código \"%1\"").arg(a.codigo);
      s += QStringLiteral("  %1").arg(a.quantidade);
      if (!a.detalhe.isEmpty()) s += QStringLiteral("  (%1)").arg(a.detalhe);
      s += QLatin1Char('\n');
    }
  }
  // The file names themselves come last, one per line, indented.
  if (!r.ficheirosSemRegisto.isEmpty()) {
    s += QStringLiteral("\nFicheiros sem registo:\n");
    for (const QString& f : r.ficheirosSemRegisto) s += QStringLiteral("  ") + f + QLatin1Char('\n');
  }
  return s;
}

QString AchadosTsv(const ResultadoVerificar& r) {
  // A header row, then one row per finding with its type key; the quantity is written as a number
  // and the other text fields are escaped by CampoTsv.
  QString s = QStringLiteral("tipo\tlocal\tcodigo\tquantidade\tdetalhe\n");
  for (const Achado& a : r.achados)
    s += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
             .arg(ChaveTipo(a.tipo), CampoTsv(a.local), CampoTsv(a.codigo))
             .arg(a.quantidade)
             .arg(CampoTsv(a.detalhe));
  // Each unregistered file gets a row of its own, with the key "ficheiro-sem-registo", no code,
  // quantity 1 and no detail.
  for (const QString& f : r.ficheirosSemRegisto)
    s += QStringLiteral("ficheiro-sem-registo\t%1\t\t1\t\n").arg(CampoTsv(f));
  return s;
}

QString AchadosJson(const ResultadoVerificar& r) {
  QJsonArray achados;
  // informacao lets a reader tell the informative findings from the problems without knowing the
  // types.
  for (const Achado& a : r.achados)
    achados.append(QJsonObject{{QStringLiteral("tipo"), ChaveTipo(a.tipo)},
                               {QStringLiteral("local"), a.local},
                               {QStringLiteral("codigo"), a.codigo},
                               {QStringLiteral("quantidade"), a.quantidade},
                               {QStringLiteral("detalhe"), a.detalhe},
                               {QStringLiteral("informacao"), TipoInformativo(a.tipo)}});
  QJsonObject o{{QStringLiteral("problemas"), r.Problemas()},
                {QStringLiteral("cancelado"), r.cancelado},
                {QStringLiteral("achados"), achados}};
  // The file list appears only when there is one.
  if (!r.ficheirosSemRegisto.isEmpty())
    o.insert(QStringLiteral("ficheirosSemRegisto"), QJsonArray::fromStringList(r.ficheirosSemRegisto));
  // Indented JSON, turned from its UTF-8 bytes into text.
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

}  // namespace tabrivo
