// The preparation, the checks and the plan of the folder import: codes are given once per
// run (the next client number above the highest, the next process number of each client),
// the origin is read in the order Windows lists it, and every refusal comes before anything
// changes.
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <exception>
#include <vector>

#include "foundation/EmParalelo.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/CopiaDocumentos.h"
#include "maintenance/ImportarProcessosInterno.h"

namespace tabrivo::importar {

namespace {

// How many client folders LerClientes hands to EmParalelo at once.
constexpr size_t kLeiturasAoMesmoTempo = 3;

// Every refusal of the plan goes through here: it throws, so Planear returns no plan and the
// caller gets the message.
[[noreturn]] void Recusar(const QString& texto) { throw ErroTabrivo(texto); }

// What the plan reads of one client folder of the origin: its entries and, when documents
// are copied, the files of its whole tree (whatever the mode, a client's copies take the
// whole folder). A folder that cannot be read keeps its failure, raised when the plan
// reaches it, so the first refusal is the one the order gives.
struct LeituraCliente {
  Entradas conteudo;
  Contagem contagem;
  std::exception_ptr falha;
};

// The client folders read a few at a time (reading a tree mostly waits on the file system,
// which serves several at once).
std::vector<LeituraCliente> LerClientes(const QStringList& pastas, bool contar) {
  // One slot per folder, at the folder's own index, so Planear can take the reads back in the
  // order it asked for them.
  std::vector<LeituraCliente> r(static_cast<size_t>(pastas.size()));
  // Each task writes only its own slot r[k], so the tasks share nothing they write.
  EmParalelo(
      r.size(), kLeiturasAoMesmoTempo, [](size_t) { return true; },
      [&](size_t k) {
        LeituraCliente& l = r[k];
        const QString& pasta = pastas[static_cast<qsizetype>(k)];
        try {
          l.conteudo = ListarEntradas(pasta, false);
          if (contar) Contar(pasta, true, l.contagem);
        } catch (...) {
          l.falha = std::current_exception();
        }
      });
  return r;
}

// The number at the start of a text, as the old numbering read it ("00042" -> 42; no digits -> 0).
qint64 ValorNumerico(const QString& texto) {
  // QChar::isDigit is also true for non-ASCII digits, so the extra '9' test stops at those. The
  // cap stops the sum before qint64 could overflow; " 0042x" gives 42.
  const QString t = texto.trimmed();
  qint64 n = 0;
  for (const QChar c : t) {
    if (!c.isDigit() || c.unicode() > '9') break;
    n = n * 10 + (c.unicode() - '0');
    if (n > 999'999'999'999'999LL) break;
  }
  return n;
}

// n with at least `digitos` digits, leading zeros.
QString Formatar(qint64 n, int digitos) {
  // rightJustified pads but never truncates, so Formatar(7, 3) is "007" and Formatar(1234, 3) is
  // "1234". novoProcesso relies on this to see a number too long for its width.
  return QString::number(n).rightJustified(qMax(0, digitos), QLatin1Char('0'));
}

int LerDigitos(Ligacao& ligacao, const QString& campo) {
  // A value that is not a number reads as 0, which novoProcesso refuses as soon as a folder needs
  // a process.
  return ObterTotal(ligacao, campo, QStringLiteral("configescritorio")).toInt();
}

// Index 0 is kNaoGuardar and is the one selected; the table's columns in the current database
// follow in name order.
ItensLista PreencherCampos(Ligacao& ligacao, const QString& tabela) {
  ItensLista r;
  r.itens << kNaoGuardar;
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select column_name from information_schema.columns where "
                                        "table_schema = database() and table_name = ? order by column_name"),
                         {tabela});
  while (q.next()) r.itens << Texto(q.value(0));
  r.seleccionado = 0;
  return r;
}

bool Existe(Ligacao& ligacao, const QString& tabela, const QString& nome) {
  // True when at least one row of the table has this nome.
  return ObterTotal(ligacao, QStringLiteral("count(*)"), tabela, QStringLiteral("nome = ?"), {nome}).toLongLong() > 0;
}

// The VAT rate as a plain number ("23", "6.5"), accepting a decimal comma.
QString NumeroIva(const QString& iva) {
  const QString t = iva.trimmed();
  if (t.isEmpty()) Recusar(QStringLiteral("Taxa de Iva não indicada"));
  bool ok = false;
  // The comma becomes a point, so "6,5" is read as 6.5. Accepted values are 0 up to, but not
  // including, 1000.
  const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || v < 0 || v >= 1000)
    Recusar(QStringLiteral("A taxa de Iva \"%1\" não é um número válido: nada foi importado.").arg(t));
  // Fifteen significant digits without trailing zeros: 23 gives "23" and 6.5 gives "6.5".
  return QString::number(v, 'g', 15);
}

qint64 NumeroInicial(const QString& texto) {
  const QString t = texto.trimmed();
  bool ok = !t.isEmpty();
  // Only ASCII digits and no sign: "-1", "4a" and an empty text are refused. The 15-character
  // limit keeps toLongLong inside qint64, and " 0042 " gives 42.
  for (const QChar c : t) ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
  if (!ok || t.size() > 15)
    Recusar(QStringLiteral("O número do cliente inicial \"%1\" não é um número válido.").arg(t));
  return t.toLongLong();
}

QString Canonico(const QString& caminho) {
  // canonicalFilePath is empty for a path that does not exist; then the cleaned absolute path is
  // used, so both sides of DentroDe always have a value.
  const QString c = QFileInfo(caminho).canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(QFileInfo(caminho).absoluteFilePath()) : c;
}

bool DentroDe(const QString& caminho, const QString& pasta) {
  // A slash is added before the prefix test so "/a/bc" is not taken as inside "/a/b". A path
  // counts as inside itself, and the comparison is case-sensitive.
  return caminho == pasta || caminho.startsWith(pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/'));
}

// What each client's processes start from: the highest process number of every client code
// already used by process rows (rows left by a client that is gone count, as they did).
QHash<QString, qint64> MaioresProcessos(Ligacao& ligacao, int digitosCliente, int digitosProcesso) {
  QHash<QString, qint64> r;
  // No process digits means no process codes to read.
  if (digitosProcesso <= 0) return r;
  // Process codes start with the client code and one separator, hence the start at digitosCliente
  // + 2. With 4 and 3 digits, "0012.007" gives "007", which is 7.
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select codcliente, max(substring(codprocesso, ?, ?)) from processos "
                                        "where codcliente is not null group by codcliente"),
                         {digitosCliente + 2, digitosProcesso});
  while (q.next()) r.insert(ChaveCodigo(Texto(q.value(0))), ValorNumerico(Texto(q.value(1))));
  return r;
}

}  // namespace

QString CaminhoOrigem(const QString& origem) {
  // Trimmed, made absolute, cleaned and given native separators. Planear builds every client
  // folder path in this same form, so the work table's pasta values match it.
  return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(origem.trimmed()).absoluteFilePath()));
}

std::vector<RegistoTrabalho> LerTrabalho(Ligacao& ligacao) {
  std::vector<RegistoTrabalho> r;
  // With no work table there are no rows, and every origin folder is planned as new.
  if (!ExisteTabela(ligacao, kTabelaTrabalho)) return r;
  QSqlQuery q = Executar(ligacao, QStringLiteral("select id, pasta, codcliente, feito from ") + kTabelaTrabalho +
                                      QStringLiteral(" order by id"));
  while (q.next())
    r.push_back({q.value(0).toLongLong(), Texto(q.value(1)), Texto(q.value(2)), q.value(3).toInt() == 1});
  return r;
}

// Fills the window's choices. The suggested first client is the highest CodCliente plus one when
// that whole text is a number, otherwise 1, padded to DigitosCodCliente: "0041" gives "0042".
Preparacao Preparar(Ligacao& ligacao) {
  Preparacao r;
  r.advogados = PreencherCombo(ligacao, QStringLiteral("select nome from configadvogados order by nome"), kEscolher);
  r.departamentos = PreencherCombo(ligacao, QStringLiteral("select nome from departamentos order by nome"), kEscolher);
  const QString ivaEscritorio = Texto(ObterTotal(ligacao, QStringLiteral("iva"), QStringLiteral("configescritorio")));
  r.iva = PreencherCombo(ligacao, QStringLiteral("select nome from iva order by nome"), ivaEscritorio);
  r.camposClientes = PreencherCampos(ligacao, QStringLiteral("clientes"));
  r.camposProcessos = PreencherCampos(ligacao, QStringLiteral("processos"));
  r.digitosCliente = LerDigitos(ligacao, QStringLiteral("DigitosCodCliente"));
  r.digitosProcesso = LerDigitos(ligacao, QStringLiteral("DigitosCodProcesso"));
  const QString maximo = ObterValor(ligacao, QStringLiteral("max(CodCliente)"), QStringLiteral("clientes")).toString();
  bool numerico = false;
  const qint64 n = maximo.trimmed().toLongLong(&numerico);
  r.clienteInicial = Formatar(numerico ? n + 1 : 1, r.digitosCliente);
  return r;
}

// Checks only that the choices are present and that the origin is a folder; Planear checks the
// names against the database.
void VerificarEscolhas(const ParametrosImportarProcessos& p) {
  if (p.origem.trimmed().isEmpty()) Recusar(QStringLiteral("Indique a pasta de origem"));
  if (!QFileInfo(p.origem.trimmed()).isDir()) Recusar(QStringLiteral("Pasta de Origem inexistente"));
  if (p.responsavel.isEmpty()) Recusar(QStringLiteral("Responsável não indicado"));
  if (p.departamento.isEmpty()) Recusar(QStringLiteral("Departamento não indicado"));
  if (p.gestor.isEmpty()) Recusar(QStringLiteral("Gestor não indicado"));
}

QString PlanoImportacao::Resumo() const {
  QString r = QStringLiteral("Clientes a criar: %1").arg(clientes.size());
  // Codes are given in ascending order, so the first and last clients bound the range.
  if (!clientes.empty()) r += QStringLiteral(" (%1 a %2)").arg(clientes.front().codigo, clientes.back().codigo);
  r += QStringLiteral("\nProcessos a criar: %1").arg(processos);
  r += QStringLiteral("\nFicheiros a copiar: %1 (%2 bytes)").arg(ficheiros).arg(bytes);
  if (!jaImportadas.empty())
    r += QStringLiteral("\nPastas já importadas numa execução anterior (ficam como estão): %1").arg(jaImportadas.size());
  if (!ignoradas.isEmpty())
    r += QStringLiteral("\nLigações e ficheiros especiais que não são copiados: %1").arg(ignoradas.size());
  return r;
}

PlanoImportacao Planear(Ligacao& ligacao, const ParametrosImportarProcessos& p,
                        const std::vector<RegistoTrabalho>& trabalho, Escolhas& e) {
  // Every check below runs before the origin's client folders are read and before anything is
  // written; each one throws on failure.
  VerificarEscolhas(p);
  e.origem = CaminhoOrigem(p.origem);
  e.iva = NumeroIva(p.iva);
  const qint64 inicio = NumeroInicial(p.clienteInicial);
  e.campoClientes = p.campoClientes.isEmpty() ? QString() : NomeCampo(ligacao, QStringLiteral("clientes"), p.campoClientes);
  e.campoProcessos =
      p.campoProcessos.isEmpty() ? QString() : NomeCampo(ligacao, QStringLiteral("processos"), p.campoProcessos);
  const QString advogados = QStringLiteral("configadvogados");
  if (!Existe(ligacao, advogados, p.responsavel))
    Recusar(QStringLiteral("O advogado \"%1\" não existe.").arg(p.responsavel));
  if (!Existe(ligacao, QStringLiteral("departamentos"), p.departamento))
    Recusar(QStringLiteral("O departamento \"%1\" não existe.").arg(p.departamento));
  if (!Existe(ligacao, advogados, p.gestor)) Recusar(QStringLiteral("O gestor \"%1\" não existe.").arg(p.gestor));

  if (p.raizDocumentos.isEmpty() || !QFileInfo(p.raizDocumentos).isDir())
    Recusar(QStringLiteral("A pasta de documentos \"%1\" não existe.").arg(p.raizDocumentos));
  // Both paths are resolved first, so links or other spellings of the same folder cannot pass the
  // nesting check.
  const QString raiz = Canonico(p.raizDocumentos), origem = Canonico(e.origem);
  if (DentroDe(raiz, origem) || DentroDe(origem, raiz))
    Recusar(QStringLiteral("A pasta de origem não pode ser a pasta de documentos, estar dentro dela nem contê-la."));

  const int digitosCliente = LerDigitos(ligacao, QStringLiteral("DigitosCodCliente"));
  const int digitosProcesso = LerDigitos(ligacao, QStringLiteral("DigitosCodProcesso"));

  // Codes in use, and the first number: above the highest code, raised to the start number.
  QSet<QString> usados;
  {
    QSqlQuery q = Executar(ligacao, QStringLiteral("select codcliente from clientes"));
    while (q.next()) usados.insert(ChaveCodigo(Texto(q.value(0))));
  }
  const QVariant maximo = ObterValor(ligacao, QStringLiteral("max(CodCliente)"), QStringLiteral("clientes"));
  // With no clients the start number is used as it is. Otherwise the higher of start and highest
  // plus one wins: highest "0041" with start 30 gives 42, and with start 100 gives 100.
  qint64 numero = Texto(maximo).isEmpty() ? inicio : qMax(ValorNumerico(Texto(maximo)) + 1, inicio);
  const QHash<QString, qint64> maioresProcessos = MaioresProcessos(ligacao, digitosCliente, digitosProcesso);

  // Keyed by the recorded folder path. The pointers refer into trabalho, which the caller keeps
  // alive for the whole call.
  QHash<QString, const RegistoTrabalho*> registos;
  QSet<QString> sobras;  // codes whose folder a killed run left
  for (const RegistoTrabalho& r : trabalho) {
    registos.insert(r.pasta, &r);
    // Codes of clients that were started but not finished: a document folder with such a code is
    // the leftover of that run, not a clash.
    if (!r.feito) sobras.insert(ChaveCodigo(r.codigo));
  }

  PlanoImportacao plano;
  const Entradas raizOrigem = ListarEntradas(e.origem);
  plano.ignoradas << raizOrigem.ignoradas;
  const QDir dirOrigem(e.origem);
  // The document root's entries, read once: a new client's folder must not be there under
  // any spelling.
  QHash<QString, QString> naRaiz;
  // Keyed by the case-folded name, so "ABC" and "abc" name the same folder here.
  for (const QString& n :
       QDir(p.raizDocumentos).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    naRaiz.insert(n.toCaseFolded(), n);
  QStringList aLer;
  // Only folders not yet done are read, in the same order the next loop meets them; this is why
  // leituras[lida++] pairs each folder with its own read.
  for (const QString& nome : raizOrigem.pastas) {
    const QString pasta = QDir::toNativeSeparators(dirOrigem.filePath(nome));
    if (const RegistoTrabalho* r = registos.value(pasta); !r || !r->feito) aLer << pasta;
  }
  std::vector<LeituraCliente> leituras = LerClientes(aLer, p.copiarDocumentos);
  size_t lida = 0;
  for (const QString& nome : raizOrigem.pastas) {
    const QString pasta = QDir::toNativeSeparators(dirOrigem.filePath(nome));
    if (const RegistoTrabalho* r = registos.value(pasta); r && r->feito) {
      plano.jaImportadas.emplace_back(pasta, r->codigo);
      continue;
    }
    LeituraCliente& leitura = leituras[lida++];
    while (usados.contains(ChaveCodigo(Formatar(numero, digitosCliente)))) ++numero;
    ClientePlano c;
    c.pasta = pasta;
    c.nome = nome;
    c.codigo = Formatar(numero++, digitosCliente);
    // Marks the new code as used, so the next client cannot take it again.
    usados.insert(ChaveCodigo(c.codigo));
    SistemaFicheiros::VerificarSegmento(c.codigo);
    if (const auto achado = naRaiz.constFind(c.codigo.toCaseFolded()); achado != naRaiz.cend()) {
      const QString destino = QDir(p.raizDocumentos).filePath(*achado);
      // An existing folder with this code is refused unless an unfinished earlier run gave the
      // code.
      if (!sobras.contains(ChaveCodigo(c.codigo)))
        Recusar(QStringLiteral("A pasta de documentos \"%1\" do novo cliente %2 (pasta \"%3\") já existe: "
                               "nada foi importado.")
                    .arg(QDir::toNativeSeparators(destino), c.codigo, pasta));
    }

    // One above the highest process number already under this client code; a code never used
    // starts at 1.
    qint64 proximo = maioresProcessos.value(ChaveCodigo(c.codigo), 0) + 1;
    auto novoProcesso = [&](const QString& natureza, const QString& contraria, const QString& caminho,
                            const QString& pastaOrigem) {
      // Raised only when a process is actually needed. Clients in SemProcessos mode, or whose
      // loose files go to GERAL and who have no subfolders, never reach it.
      if (digitosProcesso <= 0)
        Recusar(QStringLiteral("A pasta \"%1\" daria processos, mas o número de dígitos dos processos "
                               "(DigitosCodProcesso) é %2: nada foi importado.")
                    .arg(pasta)
                    .arg(digitosProcesso));
      const QString numeroProcesso = Formatar(proximo++, digitosProcesso);
      // With 3 digits, number 1000 formats as "1000", four characters, and is refused instead of
      // being cut short.
      if (numeroProcesso.size() > digitosProcesso)
        Recusar(QStringLiteral("A pasta \"%1\" daria ao cliente %2 o processo número %3, que não cabe nos %4 "
                               "dígitos dos processos: nada foi importado.")
                    .arg(pasta, c.codigo, numeroProcesso)
                    .arg(digitosProcesso));
      const QString codigo = c.codigo + QLatin1Char('.') + numeroProcesso;
      SistemaFicheiros::VerificarSegmento(codigo);
      c.processos.push_back({codigo, natureza, contraria, caminho, pastaOrigem});
      c.pastas << codigo;
      return codigo;
    };

    // Raised only here, after the client's code checks, so read failures appear in folder order
    // among the other refusals.
    if (leitura.falha) std::rethrow_exception(leitura.falha);
    const Entradas& conteudo = leitura.conteudo;
    const QDir dir(pasta);
    // Normal makes one process per subfolder, with the subfolder's name as the opposing party when
    // chosen; loose files go to GERAL or to a "Diversos" process. Insolvencias makes one process
    // for the whole folder, and SemProcessos puts everything under GERAL.
    switch (p.modo) {
      case Modo::Normal:
        if (p.ficheirosSoltos == FicheirosSoltos::AgarrarAoCliente) {
          c.pastas << QStringLiteral("GERAL");
          c.copias.push_back({pasta, QStringLiteral("GERAL"), false});
        } else {
          const QString codigo = novoProcesso(QStringLiteral("Diversos"), QString(), QString(), pasta);
          c.copias.push_back({pasta, codigo, false});
        }
        for (const QString& s : conteudo.pastas) {
          const QString sub = QDir::toNativeSeparators(dir.filePath(s));
          const QString codigo = novoProcesso(QString(), p.parteContraria ? s : QString(), pasta, sub);
          c.copias.push_back({sub, codigo, true});
        }
        break;
      case Modo::Insolvencias: {
        const QString codigo =
            novoProcesso(QStringLiteral("Processo de Insolvência"), QString(), QString(), pasta);
        c.copias.push_back({pasta, codigo, true});
        break;
      }
      case Modo::SemProcessos:
        c.pastas << QStringLiteral("GERAL");
        c.copias.push_back({pasta, QStringLiteral("GERAL"), true});
        break;
    }
    // The count exists only when LerClientes was told to count. Without copying, the copies are
    // dropped but the folders and processes stay, so files and bytes stay 0.
    if (p.copiarDocumentos) {
      c.ficheiros = leitura.contagem.ficheiros;
      c.bytes = leitura.contagem.bytes;
      plano.ignoradas << leitura.contagem.ignoradas;
    } else {
      c.copias.clear();
    }
    plano.processos += static_cast<qint64>(c.processos.size());
    plano.ficheiros += c.ficheiros;
    plano.bytes += c.bytes;
    plano.clientes.push_back(std::move(c));
  }
  // One list for the whole plan: an entry reported twice counts once, and the list is sorted for
  // display.
  plano.ignoradas.removeDuplicates();
  plano.ignoradas.sort();
  return plano;
}

// The same plan a run would make, from the current work table. The checked choices are discarded
// and nothing is written.
PlanoImportacao Simular(Ligacao& ligacao, const ParametrosImportarProcessos& p) {
  Escolhas e;
  return Planear(ligacao, p, LerTrabalho(ligacao), e);
}

}  // namespace tabrivo::importar
