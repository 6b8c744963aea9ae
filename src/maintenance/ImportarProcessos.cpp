// The run of the folder import: one transaction per group of clients, committed once their
// folders and documents are in place, and the work table that tells a later run which
// origin folders are done.
#include "maintenance/ImportarProcessos.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/EmParalelo.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/CopiaDocumentos.h"
#include "maintenance/ImportarProcessosInterno.h"

namespace tabrivo::importar {

namespace {

void CriarTabelaTrabalho(Ligacao& ligacao) {
  Executar(ligacao, QStringLiteral("create table if not exists ") + kTabelaTrabalho +
                        QStringLiteral(" (id int not null auto_increment primary key, origem varchar(2000) not null, "
                                       "pasta varchar(2000) not null, codcliente varchar(50) not null, "
                                       "feito int not null default 0) engine=InnoDB default charset=utf8mb4"));
}

// True when a document path of the database points into the client folder of codigo.
bool TemDocumentos(Ligacao& ligacao, const QString& codigo) {
  if (!ExisteTabela(ligacao, QStringLiteral("arqdoc"))) return false;
  const QString prefixo = QStringLiteral("Pendentes\\") + codigo + QLatin1Char('\\');
  return ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("arqdoc"),
                    QStringLiteral("left(caminho, ?) = ?"), {prefixo.size(), prefixo})
             .toLongLong() > 0;
}

// A client that a killed run had started is not in the database (its transaction never
// committed); what it had copied is removed, so the next run makes it again under the
// same code. A folder that another client has taken since, or that documents point into,
// is left alone.
void LimparSobras(Ligacao& ligacao, const QString& raiz, const std::vector<RegistoTrabalho>& trabalho) {
  for (const RegistoTrabalho& r : trabalho) {
    if (r.feito) continue;
    const bool cliente = ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                                    QStringLiteral("codcliente = ?"), {r.codigo})
                             .toLongLong() > 0;
    SistemaFicheiros::VerificarSegmento(r.codigo);
    const QString pasta = SistemaFicheiros::ResolverSemCaso(raiz, r.codigo);
    if (!cliente && !TemDocumentos(ligacao, r.codigo) && (QFileInfo::exists(pasta) || QFileInfo(pasta).isSymLink())) {
      SistemaFicheiros fs;
      fs.ApagarPastaSemSeguirLigacoes(pasta);
    }
    Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where id = ?"), {r.id});
  }
}

QVariant Nulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// An empty text is written as an empty text, not as Null.
QVariant Vazio(const QString& s) { return s.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The statements of a run, each prepared once on the run's connection (once for each
// number of rows met) and executed for every group of clients.
class Instrucoes {
 public:
  Instrucoes(Ligacao& ligacao, const Escolhas& e, const ParametrosImportarProcessos& p) : l_(ligacao), e_(e), p_(p) {}

  // The clients' rows in the work table, not yet done; each gets its identifier. Rows of
  // this origin not yet done are those of this run (a run starts by clearing the others),
  // read back by their codes. Returns the clients registered here (the others already were).
  std::vector<size_t> Registar(const std::vector<ClientePlano>& clientes, size_t de, size_t ate,
                               std::vector<qint64>& ids) {
    QVariantList valores;
    std::vector<size_t> novos;
    for (size_t k = de; k < ate; ++k) {
      if (ids[k] >= 0) continue;
      novos.push_back(k);
      valores << e_.origem << clientes[k].pasta << clientes[k].codigo;
    }
    if (novos.empty()) return novos;
    Correr(Varias(registar_, static_cast<int>(novos.size()),
                  QStringLiteral("insert into ") + kTabelaTrabalho +
                      QStringLiteral(" (origem, pasta, codcliente, feito) values "),
                  QStringLiteral("(?,?,?,0)")),
           valores);
    // Each client of a run has a code of its own.
    QHash<QString, qint64> porCodigo;
    QSqlQuery q = Executar(l_,
                           QStringLiteral("select id, codcliente from ") + kTabelaTrabalho +
                               QStringLiteral(" where origem = ? and feito = 0"),
                           {e_.origem});
    while (q.next()) porCodigo.insert(q.value(1).toString(), q.value(0).toLongLong());
    for (const size_t k : novos) {
      ids[k] = porCodigo.value(clientes[k].codigo, -1);
      if (ids[k] < 0) throw ErroTabrivo(QStringLiteral("O registo da pasta \"%1\" não foi encontrado na tabela %2.")
                                            .arg(clientes[k].pasta, kTabelaTrabalho));
    }
    return novos;
  }

  void Feito(const std::vector<qint64>& ids, size_t de, size_t ate) {
    if (de < ate)
      Executar(l_, QStringLiteral("update ") + kTabelaTrabalho + QStringLiteral(" set feito = 1 where id in (") +
                       Lista(ids, de, ate) + QLatin1Char(')'));
  }

  // Rows of clients that were not begun after all.
  void Esquecer(const std::vector<qint64>& ids, size_t de, size_t ate) {
    if (de < ate)
      Executar(l_, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where id in (") +
                       Lista(ids, de, ate) + QLatin1Char(')'));
  }

  // The rows of the clients (the caller holds the transaction): the clients in one
  // statement, their processes in groups, so that no statement has too many placeholders.
  void InserirLinhas(const std::vector<ClientePlano>& clientes, size_t de, size_t ate) {
    if (de >= ate) return;
    QVariantList valores;
    for (size_t k = de; k < ate; ++k) {
      const ClientePlano& c = clientes[k];
      valores << c.codigo << c.nome << p_.gestor << e_.iva << (p_.singular ? QStringLiteral("S") : QStringLiteral("C"));
      if (!e_.campoClientes.isEmpty()) valores << c.pasta;
    }
    Correr(Varias(clientes_, static_cast<int>(ate - de),
                  QStringLiteral("insert into clientes (codcliente,nome,gestor,iva,vh,tipocliente,historico") +
                      (e_.campoClientes.isEmpty() ? QString() : QLatin1Char(',') + e_.campoClientes) +
                      QStringLiteral(") values "),
                  e_.campoClientes.isEmpty() ? QStringLiteral("(?,?,?,?,0,?,0)") : QStringLiteral("(?,?,?,?,0,?,0,?)")),
           valores);
    constexpr int kPorInsert = 500;
    valores.clear();
    int linhas = 0;
    auto inserir = [&] {
      if (linhas == 0) return;
      Correr(Varias(processos_, linhas,
                    QStringLiteral("insert into processos (codcliente,codprocesso,natureza,contraria,"
                                   "responsavel,departamento,iva,vh,terminado") +
                        (e_.campoProcessos.isEmpty() ? QString() : QLatin1Char(',') + e_.campoProcessos) +
                        QStringLiteral(") values "),
                    e_.campoProcessos.isEmpty() ? QStringLiteral("(?,?,?,?,?,?,?,0,0)")
                                                : QStringLiteral("(?,?,?,?,?,?,?,0,0,?)")),
             valores);
      valores.clear();
      linhas = 0;
    };
    for (size_t k = de; k < ate; ++k) {
      const ClientePlano& c = clientes[k];
      for (const ProcessoPlano& pr : c.processos) {
        valores << c.codigo << pr.codigo << Vazio(pr.natureza) << Vazio(pr.contraria) << p_.responsavel
                << p_.departamento << e_.iva;
        if (!e_.campoProcessos.isEmpty()) valores << Nulo(pr.caminhoAntigo);
        if (++linhas == kPorInsert) inserir();
      }
    }
    inserir();
  }

 private:
  // The identifiers, written as numbers.
  static QString Lista(const std::vector<qint64>& ids, size_t de, size_t ate) {
    QString r;
    for (size_t k = de; k < ate; ++k) {
      if (!r.isEmpty()) r += QLatin1Char(',');
      r += QString::number(ids[k]);
    }
    return r;
  }

  static void Correr(QSqlQuery& q, const QVariantList& valores) {
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) Falhar(q);
  }

  [[noreturn]] static void Falhar(const QSqlQuery& q) {
    const QSqlError erro = q.lastError();
    const QString texto = erro.databaseText().trimmed();
    bool ok = false;
    const long numero = erro.nativeErrorCode().toLong(&ok);
    throw ErroTabrivo(texto.isEmpty() ? erro.text().trimmed() : texto, ok && numero != 0 ? numero : ErroPrograma);
  }

  // The statement of n rows, prepared once for each n met.
  QSqlQuery& Varias(std::map<int, QSqlQuery>& preparadas, int n, const QString& inicio, const QString& linha) {
    auto it = preparadas.find(n);
    if (it != preparadas.end()) return it->second;
    QStringList linhas;
    for (int k = 0; k < n; ++k) linhas << linha;
    QSqlQuery q(l_.bd());
    q.setForwardOnly(true);
    if (!q.prepare(inicio + linhas.join(QLatin1Char(',')))) Falhar(q);
    return preparadas.emplace(n, std::move(q)).first->second;
  }

  Ligacao& l_;
  const Escolhas& e_;
  const ParametrosImportarProcessos& p_;
  std::map<int, QSqlQuery> clientes_, processos_, registar_;
};

// Clients are written in groups: one transaction for a few clients, committed once all
// their folders and documents are in place (a transaction of its own for each client would
// cost more than the client). A group ends early where its files would make the copy long,
// so that a failure, which imports the group again one client at a time, repeats little.
constexpr size_t kClientesPorGrupo = 50;
constexpr qint64 kFicheirosPorGrupo = 2000;
constexpr qint64 kBytesPorGrupo = qint64(64) << 20;
// Clients whose documents are copied at the same time.
constexpr size_t kCopiasAoMesmoTempo = 3;

// The end of the group that starts at de.
size_t FimDoGrupo(const std::vector<ClientePlano>& clientes, size_t de) {
  size_t fim = de + 1;
  qint64 ficheiros = clientes[de].ficheiros, bytes = clientes[de].bytes;
  while (fim < clientes.size() && fim - de < kClientesPorGrupo &&
         ficheiros + clientes[fim].ficheiros <= kFicheirosPorGrupo && bytes + clientes[fim].bytes <= kBytesPorGrupo) {
    ficheiros += clientes[fim].ficheiros;
    bytes += clientes[fim].bytes;
    ++fim;
  }
  return fim;
}

// The folders and documents of the clients de..ate of a group, a few clients at a time
// (each on a thread of its own: a copy mostly waits on the file system, which serves
// several at once). "Cancelar" is answered between clients: no client is taken after it,
// and those taken are finished, so the clients done are always the first ones. The first
// failure stops the others from taking clients and is raised once they are done, as does
// parar set from outside; the client folders made are marked in criadas. Returns the end of
// the clients done.
size_t CopiarGrupo(Interacao& interacao, const ParametrosImportarProcessos& p, const PlanoImportacao& plano, size_t de,
                   size_t ate, ResultadoImportarProcessos& r, std::vector<char>& criadas,
                   const std::atomic<bool>& parar) {
  const qint64 total = static_cast<qint64>(plano.clientes.size());
  std::mutex m;  // the counts and the progress reports
  std::vector<char> feitos(ate - de, 0);
  std::optional<size_t> iniciado;
  QString inicioLinha;
  // Called under the lock: the counts and the reports are shared.
  auto progresso = [&] {
    if (plano.ficheiros > 0)
      interacao.Progresso(inicioLinha + QStringLiteral("; copiados até aqui: ") + QString::number(r.ficheiros) +
                              QStringLiteral(" de ") + QString::number(plano.ficheiros) +
                              QStringLiteral(" ficheiros, ") + QString::number(r.bytes) + QStringLiteral(" de ") +
                              QString::number(plano.bytes) + QStringLiteral(" bytes"),
                          r.ficheiros, plano.ficheiros);
    else
      interacao.Progresso(inicioLinha, static_cast<qint64>(*iniciado), total);
  };
  // Clients are begun strictly in order, each one after "Cancelar" was asked about it (the
  // copies themselves overlap): the clients done are always the first ones, and none is
  // begun once "Cancelar" was answered.
  std::condition_variable vez;
  size_t aDecidir = 0;  // the client whose turn it is to begin or to be left
  bool parou = false;
  EmParalelo(
      ate - de, kCopiasAoMesmoTempo, [&](size_t) { return !parar; },
      [&](size_t i) {
        const size_t k = de + i;
        const ClientePlano& c = plano.clientes[k];
        {
          std::unique_lock<std::mutex> l(m);
          vez.wait(l, [&] { return aDecidir == i; });
          ++aDecidir;
          vez.notify_all();
          if (i > 0 && (parou || parar || interacao.Cancelado())) {
            parou = true;
            return;
          }
          // The line names the latest client begun; the counts are those of the moment.
          iniciado = k;
          inicioLinha = QStringLiteral("Cliente %1 de %2: %3 (%4)").arg(k + 1).arg(total).arg(c.nome, c.codigo);
          progresso();
        }
        const QString pastaCliente = SistemaFicheiros::Juntar(p.raizDocumentos, c.codigo);
        CriarPastaNova(pastaCliente);
        criadas[i] = 1;
        const QDir dir(pastaCliente);
        for (const QString& s : c.pastas) CriarPastaNova(dir.filePath(s));
        for (const CopiaPlano& cp : c.copias)
          CopiarConteudo(cp.origem, dir.filePath(cp.destino), cp.tudo, [&](qint64 bytes) {
            std::lock_guard<std::mutex> l(m);
            ++r.ficheiros;
            r.bytes += bytes;
            progresso();
          });
        feitos[i] = 1;
      });
  size_t fim = de;
  while (fim < ate && feitos[fim - de]) ++fim;
  return fim;
}

}  // namespace

ResultadoImportarProcessos Processar(Ligacao& ligacao, Interacao& interacao, const ParametrosImportarProcessos& p) {
  VerificarEscolhas(p);
  if (!p.raizDocumentos.isEmpty() && QFileInfo(p.raizDocumentos).isDir())
    LimparSobras(ligacao, p.raizDocumentos, LerTrabalho(ligacao));
  Escolhas e;
  ResultadoImportarProcessos r;
  r.plano = Planear(ligacao, p, LerTrabalho(ligacao), e);
  const PlanoImportacao& plano = r.plano;
  for (const auto& [pasta, codigo] : plano.jaImportadas)
    interacao.Progresso(QStringLiteral("A pasta \"%1\" já foi importada para o cliente %2; fica como está.")
                            .arg(pasta, codigo));
  if (!plano.clientes.empty()) CriarTabelaTrabalho(ligacao);

  std::optional<Instrucoes> sql;
  if (!plano.clientes.empty()) sql.emplace(ligacao, e, p);
  const qint64 total = static_cast<qint64>(plano.clientes.size());
  const size_t quantos = plano.clientes.size();
  std::vector<qint64> ids(quantos, -1);
  // After a group that failed, its clients are imported again one at a time: the run then
  // stops at the client that fails, with every client before it imported.
  size_t umAUmAte = 0;
  size_t n = 0;
  while (n < quantos && !r.cancelado) {
    if (interacao.Cancelado()) {
      r.cancelado = true;
      break;
    }
    const size_t fim = n < umAUmAte ? n + 1 : FimDoGrupo(plano.clientes, n);
    // Recorded as started before anything of them exists, so that a kill leaves a trace of
    // the folders they may have begun to fill: the first group on its own, each of the
    // others committed with the group before it.
    sql->Registar(plano.clientes, n, fim, ids);
    std::vector<char> criadas(fim - n, 0);  // client folders of the group made
    size_t feitos = n;   // clients of the group whose folders and files are in place
    std::vector<size_t> seguintes;  // clients of the next group registered in this transaction
    const qint64 ficheirosAntes = r.ficheiros, bytesAntes = r.bytes;
    try {
      EmTransacao(ligacao, [&] {
        // The group's rows are written while its documents are copied, as if every client
        // of the group will be done; the next group is registered the same way.
        Executar(ligacao, QStringLiteral("savepoint grupo"));
        std::atomic<bool> pararCopia{false};
        std::exception_ptr falhaCopia;
        std::thread copia([&] {
          try {
            feitos = CopiarGrupo(interacao, p, plano, n, fim, r, criadas, pararCopia);
          } catch (...) {
            falhaCopia = std::current_exception();
          }
        });
        try {
          sql->InserirLinhas(plano.clientes, n, fim);
          sql->Feito(ids, n, fim);
          if (fim < quantos)
            seguintes =
                sql->Registar(plano.clientes, fim, fim < umAUmAte ? fim + 1 : FimDoGrupo(plano.clientes, fim), ids);
        } catch (...) {
          pararCopia = true;
          copia.join();
          throw;
        }
        copia.join();
        if (falhaCopia) std::rethrow_exception(falhaCopia);
        if (feitos < fim) {
          // "Cancelar": only the clients whose documents are in place keep their rows; those
          // left untouched are no longer recorded as started, and the next group is not.
          r.cancelado = true;
          Executar(ligacao, QStringLiteral("rollback to savepoint grupo"));
          for (const size_t k : seguintes) ids[k] = -1;
          seguintes.clear();
          sql->InserirLinhas(plano.clientes, n, feitos);
          sql->Feito(ids, n, feitos);
          sql->Esquecer(ids, feitos, fim);
        }
        return true;
      });
    } catch (const ErroTabrivo& erro) {
      // What the rolled-back transaction registered or forgot is as it was before it.
      for (const size_t k : seguintes) ids[k] = -1;
      r.cancelado = false;
      r.ficheiros = ficheirosAntes;  // the group's copies are removed below
      r.bytes = bytesAntes;
      QString limpeza;
      try {
        for (size_t k = n; k < fim; ++k)
          if (criadas[k - n])
            SistemaFicheiros().ApagarPastaSemSeguirLigacoes(
                SistemaFicheiros::Juntar(p.raizDocumentos, plano.clientes[k].codigo));
        // The run stops here: the clients recorded as started from here on have nothing yet.
        if (fim - n == 1)
          for (size_t k = n; k < quantos && ids[k] >= 0; ++k)
            Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where id = ?"),
                     {ids[k]});
      } catch (const ErroTabrivo& outro) {
        limpeza = QStringLiteral(" Não foi possível limpar o que ficou: ") + outro.Descricao();
      }
      if (fim - n > 1 && limpeza.isEmpty()) {
        umAUmAte = fim;
        continue;
      }
      const ClientePlano& c = plano.clientes[n];
      throw ErroTabrivo(QStringLiteral("A importação parou na pasta \"%1\" (cliente %2): %3 Nada desta pasta foi "
                                       "importado; os %4 clientes anteriores ficaram importados.%5")
                            .arg(c.pasta, c.codigo, erro.Descricao())
                            .arg(r.importados)
                            .arg(limpeza),
                        erro.Numero());
    }
    r.importados += static_cast<qint64>(feitos - n);
    for (size_t k = feitos; k < fim; ++k) ids[k] = -1;
    n = feitos;
  }
  if (!r.cancelado) {
    if (plano.ficheiros > 0)
      ProgressoTerminado(interacao,
                         QStringLiteral("Clientes importados: %1 de %1; copiados %2 de %2 ficheiros, %3 de %3 bytes")
                             .arg(total)
                             .arg(plano.ficheiros)
                             .arg(plano.bytes),
                         plano.ficheiros);
    else
      ProgressoTerminado(interacao, QStringLiteral("Clientes importados: %1 de %1").arg(total), total);
  }
  if (!r.cancelado && ExisteTabela(ligacao, kTabelaTrabalho)) {
    Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where origem = ?"), {e.origem});
    if (ObterTotal(ligacao, QStringLiteral("count(*)"), kTabelaTrabalho).toLongLong() == 0)
      Executar(ligacao, QStringLiteral("drop table ") + kTabelaTrabalho);
  }
  return r;
}

}  // namespace tabrivo::importar
