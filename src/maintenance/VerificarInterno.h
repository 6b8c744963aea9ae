#pragma once

// The health check's passes, shared by its files: the database (VerificarInstalacao), the
// document tree (VerificarPastas) and the numbering (VerificarNumeracao).

#include <QHash>
#include <QMap>
#include <QSet>
#include <QByteArrayList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "maintenance/ColacaoCodigos.h"
#include "maintenance/VerificarInstalacao.h"

namespace tabrivo::verificar {

// A set of codes (UTF-8 bytes) looked up millions of times in a pass: open addressing over
// a flat table, one probe into memory for most lookups.
class ConjuntoCodigos {
 public:
  void insert(const QByteArray& codigo) {
    if ((codigos_.size() + 1) * 2 > qsizetype(tabela_.size())) Crescer();
    Colocar(Hash(codigo.constData(), codigo.size()), codigos_.size());
    codigos_ << codigo;
  }
  bool contains(const char* dados, qsizetype n) const {
    if (tabela_.empty()) return false;
    const quint64 h = Hash(dados, n);
    for (size_t i = size_t(h) & (tabela_.size() - 1);; i = (i + 1) & (tabela_.size() - 1)) {
      const Entrada& e = tabela_[i];
      if (e.indice < 0) return false;
      if (e.hash == h && codigos_[e.indice].size() == n && memcmp(codigos_[e.indice].constData(), dados, size_t(n)) == 0)
        return true;
    }
  }
  bool contains(const QByteArray& codigo) const { return contains(codigo.constData(), codigo.size()); }

 private:
  struct Entrada {
    quint64 hash = 0;
    qsizetype indice = -1;
  };
  static quint64 Hash(const char* dados, qsizetype n) {
    quint64 h = 1469598103934665603ull;  // FNV-1a
    for (qsizetype i = 0; i < n; ++i) h = (h ^ quint8(dados[i])) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  void Colocar(quint64 h, qsizetype indice) {
    size_t i = size_t(h) & (tabela_.size() - 1);
    while (tabela_[i].indice >= 0) i = (i + 1) & (tabela_.size() - 1);
    tabela_[i] = {h, indice};
  }
  void Crescer() {
    std::vector<Entrada> antiga(std::max<size_t>(64, tabela_.size() * 2));
    antiga.swap(tabela_);
    for (const Entrada& e : antiga)
      if (e.indice >= 0) Colocar(e.hash, e.indice);
  }
  QByteArrayList codigos_;
  std::vector<Entrada> tabela_;
};

// What a code is looked up against.
enum class Classe { Cliente, Processo, Conta };

// A code that is not, by its very text, one that clientes or processos hold.
struct Candidato {
  Classe classe;
  TipoAchado tipo;
  QString local;
  QString codigo;
  qint64 linhas = 0;
};

// What the passes share: the findings so far and what one pass read for the next.
struct Verificacao {
  Verificacao(Ligacao& ligacao, Interacao& interacao, const ParametrosVerificar& parametros)
      : l(ligacao), i(interacao), p(parametros) {}

  Ligacao& l;
  Interacao& i;
  const ParametrosVerificar& p;

  // The tables and "table.column" of the database (lower case), and the collation of each
  // text column.
  QSet<QString> tabelas;
  QHash<QString, Colacao> colunas;

  // Read once from clientes and processos: every client code, every process code with its
  // client.
  QStringList clientes;
  std::vector<std::pair<QString, QString>> processos;
  ConjuntoCodigos codigosClientes, codigosProcessos;  // the same codes in UTF-8, for looking up by text
  // The codes looked up again as the database compares them, by (kind, place, code).
  QMap<std::tuple<int, QString, QString>, Candidato> candidatos;
  // The stored document paths under the document root, without "Pendentes\", in UTF-8.
  QByteArrayList caminhos;

  // Findings keyed by (kind, place, code): repeated ones add up.
  QMap<std::tuple<int, QString, QString>, Achado> achados;

  bool TemColuna(const QString& tabela, const QString& campo) const {
    return colunas.contains(tabela.toLower() + QLatin1Char('.') + campo.toLower());
  }
  Colacao ColacaoDe(const QString& tabela, const QString& campo) const {
    return colunas.value(tabela.toLower() + QLatin1Char('.') + campo.toLower());
  }
  void JuntarCandidato(Classe classe, TipoAchado tipo, const QString& local, const QString& codigo, qint64 n) {
    verificar::Candidato& c = candidatos[{int(tipo), local, codigo}];
    c.classe = classe;
    c.tipo = tipo;
    c.local = local;
    c.codigo = codigo;
    c.linhas += n;
  }
  void Juntar(TipoAchado tipo, const QString& local, const QString& codigo, qint64 n,
              const QString& detalhe = QString()) {
    Achado& a = achados[{int(tipo), local, codigo}];
    a.tipo = tipo;
    a.local = local;
    a.codigo = codigo;
    a.quantidade += n;
    if (a.detalhe.isEmpty()) a.detalhe = detalhe;
  }
};

// Runs a query and hands each row to `linha` as it arrives (the client library's values and
// lengths, UTF-8), without keeping the result; `linha` returns false to stop early.
void LerEmFluxo(Ligacao& ligacao, const QString& sql, const std::function<bool(char**, unsigned long*)>& linha);

// The passes, in the order they run.
void LerEsquema(Verificacao& v);
void VerificarTrabalhos(Verificacao& v);
void VerificarClientesProcessos(Verificacao& v);
// One table of the catalogue (not clientes, not processos); arqdoc also gives its paths.
void VerificarTabela(Verificacao& v, const QString& tabela);
// The codes that no record held by their text, looked up as the database compares them.
void VerificarCandidatos(Verificacao& v);
void VerificarLinhas(Verificacao& v);
void VerificarCodigos(Verificacao& v);
void VerificarNumeracao(Verificacao& v);
// Walks the tree once: folders, documents and files. False when cancelled mid-way.
bool VerificarPastas(Verificacao& v, ResultadoVerificar& r);

}  // namespace tabrivo::verificar
