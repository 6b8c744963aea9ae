#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

namespace tabrivo {

// One column of a result, as the server describes it.
struct ColunaResultado {
  QString nome;                // the name in the result (the alias when there is one)
  QString nomeOriginal;        // the column of the table, empty for an expression
  QString tabelaOriginal;      // the table, empty for an expression
  int tipo = 0;                // the client library's field type (enum_field_types)
  qulonglong comprimento = 0;  // length in bytes
  unsigned flags = 0;
  unsigned decimais = 0;
  unsigned charset = 0;           // 63: binary
  unsigned bytesPorCaracter = 1;  // of the charset

  bool NaoNulo() const;
  bool SemSinal() const;
  // A text column (CHAR, VARCHAR, TEXT, ENUM, SET, JSON) as opposed to numbers, dates and bytes.
  bool Texto() const;
  // Bytes: BINARY, VARBINARY, BLOB, BIT, GEOMETRY.
  bool Binario() const;
  bool Numerica() const;
  // Length in characters for a text column, in bytes otherwise.
  qulonglong ComprimentoCaracteres() const;
};

// A block of consecutive rows held compactly: every value of the block, row after row, in
// one contiguous area, and per value the offset of its end in that area, its top bit
// telling a Null. A block is filled once by the thread that reads the rows and only read
// afterwards, by any thread.
class LoteLinhas {
 public:
  // reservaLinhas and reservaBytes are first guesses; the block grows as needed.
  LoteLinhas(int colunas, qsizetype reservaLinhas, qsizetype reservaBytes);
  ~LoteLinhas();
  LoteLinhas(const LoteLinhas&) = delete;
  LoteLinhas& operator=(const LoteLinhas&) = delete;

  // Appends a row: valores[i] null for a Null, comprimentos[i] its length in bytes.
  void AcrescentarLinha(const char* const* valores, const unsigned long* comprimentos);
  // Gives back the unused reserve; called when the block is full.
  void Ajustar();

  int Colunas() const { return colunas_; }
  qsizetype Linhas() const { return linhas_; }
  bool Nulo(qsizetype linha, int coluna) const { return fins_[Indice(linha, coluna)] & kNulo; }
  // The value's bytes; empty for a Null (and for the empty text).
  QByteArrayView Valor(qsizetype linha, int coluna) const;

  // Sum of the lengths of the values held.
  qsizetype BytesDados() const { return static_cast<qsizetype>(usados_); }
  // Memory held by the block: its areas as allocated, and the object itself.
  qsizetype BytesReservados() const;

 private:
  static constexpr quint32 kNulo = 0x80000000u;
  static constexpr quint32 kFim = 0x7fffffffu;

  std::size_t Indice(qsizetype linha, int coluna) const {
    return static_cast<std::size_t>(linha) * static_cast<std::size_t>(colunas_) +
           static_cast<std::size_t>(coluna);
  }
  void ReservarDados(std::size_t minimo);
  void ReservarFins(std::size_t minimo);

  int colunas_;
  qsizetype linhas_ = 0;
  char* dados_ = nullptr;
  std::size_t usados_ = 0, capacidadeDados_ = 0;
  quint32* fins_ = nullptr;
  std::size_t nFins_ = 0, capacidadeFins_ = 0;
};

using LotePartilhado = std::shared_ptr<const LoteLinhas>;

// A whole result: its columns and its rows, block after block, in the server's order.
// Copies share the blocks.
class ResultadoQuery {
 public:
  ResultadoQuery() = default;
  explicit ResultadoQuery(QList<ColunaResultado> colunas) : colunas_(std::move(colunas)) {}

  const QList<ColunaResultado>& Colunas() const { return colunas_; }
  qsizetype Linhas() const { return linhas_; }
  const std::vector<LotePartilhado>& Lotes() const { return lotes_; }

  void Acrescentar(LotePartilhado lote);

  // The block holding row linha and the row's place in it (linha < Linhas()).
  std::pair<const LoteLinhas*, qsizetype> Localizar(qsizetype linha) const;

  qsizetype BytesDados() const;
  qsizetype BytesReservados() const;

 private:
  QList<ColunaResultado> colunas_;
  std::vector<LotePartilhado> lotes_;
  std::vector<qsizetype> inicios_;  // first row of each block
  qsizetype linhas_ = 0;
  mutable std::size_t ultimo_ = 0;  // the block found last (rows are mostly read in order)
};

}  // namespace tabrivo
