/*
 * Answers questions about a result column from the MySQL client's field type, flags and charset.
 * Holds rows compactly in LoteLinhas: one byte area of values, row after row, plus a parallel
 * array of cumulative 32-bit end offsets whose top bit marks a Null, both grown with realloc.
 * ResultadoQuery chains shared, read-only blocks. It maps a global row to a block and a local row
 * through a cached last block, with a binary search over the first row of each block as fallback.
 * A block is filled with AcrescentarLinha, trimmed with Ajustar, and only read after that.
 */
#include "query/LoteLinhas.h"

#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

namespace {

// The charset number the header marks as binary. It separates BINARY, VARBINARY and BLOB from
// CHAR, VARCHAR and TEXT, which share field types with them.
constexpr unsigned kCharsetBinario = 63;

// realloc keeps large blocks in place (or moves their pages) instead of copying them.
template <class T>
T* Realocar(T* antigo, std::size_t elementos) {
  // At least one element is requested, so a null return always means failure and is turned into
  // bad_alloc. A zero-size realloc might otherwise return null.
  void* novo = std::realloc(antigo, std::max<std::size_t>(elementos, 1) * sizeof(T));
  if (!novo) throw std::bad_alloc();
  return static_cast<T*>(novo);
}

}  // namespace

bool ColunaResultado::NaoNulo() const { return flags & NOT_NULL_FLAG; }

bool ColunaResultado::SemSinal() const { return flags & UNSIGNED_FLAG; }

bool ColunaResultado::Texto() const {
  switch (tipo) {
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_JSON:
      // JSON counts as text even when the server reports the binary charset. The other types count
      // as text only with a non-binary charset.
      return charset != kCharsetBinario || tipo == MYSQL_TYPE_JSON;
    default:
      return false;
  }
}

bool ColunaResultado::Binario() const {
  switch (tipo) {
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
      return true;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      // The same string and blob types count as bytes only with the binary charset. BIT and
      // GEOMETRY always count as bytes.
      return charset == kCharsetBinario;
    default:
      return false;
  }
}

bool ColunaResultado::Numerica() const {
  switch (tipo) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR:
      return true;
    default:
      return false;
  }
}

qulonglong ColunaResultado::ComprimentoCaracteres() const {
  // For example, a text column of length 40 in a charset of 4 bytes per character gives 10. Binary
  // and numeric columns keep their length in bytes.
  return Texto() && bytesPorCaracter > 1 ? comprimento / bytesPorCaracter : comprimento;
}

LoteLinhas::LoteLinhas(int colunas, qsizetype reservaLinhas, qsizetype reservaBytes) : colunas_(colunas) {
  // The minimums leave both areas allocated after construction. For example, 5 columns with
  // reservaLinhas 0 reserve 5 end slots and reservaBytes 0 reserves 64 bytes.
  ReservarDados(static_cast<std::size_t>(std::max<qsizetype>(reservaBytes, 64)));
  ReservarFins(static_cast<std::size_t>(std::max<qsizetype>(reservaLinhas, 1)) *
               static_cast<std::size_t>(std::max(colunas, 1)));
}

LoteLinhas::~LoteLinhas() {
  std::free(dados_);
  std::free(fins_);
}

void LoteLinhas::ReservarDados(std::size_t minimo) {
  if (minimo <= capacidadeDados_) return;
  // Growth is at least half the current capacity, so repeated appends cost amortized constant
  // time. For example, a capacity of 100 that needs 101 grows to 150, while needing 400 grows to
  // 400.
  const std::size_t nova = std::max(minimo, capacidadeDados_ + capacidadeDados_ / 2);
  dados_ = Realocar(dados_, nova);
  capacidadeDados_ = nova;
}

void LoteLinhas::ReservarFins(std::size_t minimo) {
  if (minimo <= capacidadeFins_) return;
  const std::size_t nova = std::max(minimo, capacidadeFins_ + capacidadeFins_ / 2);
  fins_ = Realocar(fins_, nova);
  capacidadeFins_ = nova;
}

void LoteLinhas::AcrescentarLinha(const char* const* valores, const unsigned long* comprimentos) {
  std::size_t bytes = 0;
  // The row's total size is computed first, so one check and one reservation cover the whole row.
  for (int c = 0; c < colunas_; ++c) bytes += valores[c] ? comprimentos[c] : 0;
  // Ends are kept in 31 bits, so a block cannot hold more than kFim bytes. A row that would pass
  // that limit is refused before anything is written, and the block stays unchanged.
  if (usados_ + bytes > kFim) throw ErroTabrivo(QStringLiteral("Registo demasiado grande."));
  ReservarDados(usados_ + bytes);
  ReservarFins(nFins_ + static_cast<std::size_t>(colunas_));
  for (int c = 0; c < colunas_; ++c) {
    if (valores[c]) {
      std::memcpy(dados_ + usados_, valores[c], comprimentos[c]);
      usados_ += comprimentos[c];
      fins_[nFins_++] = static_cast<quint32>(usados_);
    } else {
      // A Null adds no bytes: its end equals the previous end, with the top bit set. Valor masks
      // that bit off, so the next value's start stays correct.
      fins_[nFins_++] = static_cast<quint32>(usados_) | kNulo;
    }
  }
  ++linhas_;
}

void LoteLinhas::Ajustar() {
  // Shrinks each area to exactly what is used. The recorded capacity is at least 1, matching what
  // Realocar actually requested.
  if (capacidadeDados_ > usados_) {
    dados_ = Realocar(dados_, usados_);
    capacidadeDados_ = std::max<std::size_t>(usados_, 1);
  }
  if (capacidadeFins_ > nFins_) {
    fins_ = Realocar(fins_, nFins_);
    capacidadeFins_ = std::max<std::size_t>(nFins_, 1);
  }
}

QByteArrayView LoteLinhas::Valor(qsizetype linha, int coluna) const {
  // Offsets are cumulative over the whole block, so a value starts where the value before it ends,
  // even across a row boundary. For example, "ab", Null, "c" store the ends 2, 2|kNulo and 3, so
  // the third value spans bytes 2 to 3.
  const std::size_t i = Indice(linha, coluna);
  const quint32 fim = fins_[i] & kFim;
  const quint32 inicio = i == 0 ? 0 : fins_[i - 1] & kFim;
  return QByteArrayView(dados_ + inicio, static_cast<qsizetype>(fim - inicio));
}

qsizetype LoteLinhas::BytesReservados() const {
  return static_cast<qsizetype>(sizeof(*this) + capacidadeDados_ + capacidadeFins_ * sizeof(quint32));
}

void ResultadoQuery::Acrescentar(LotePartilhado lote) {
  // Null and empty blocks are skipped. This keeps inicios_ strictly increasing with every block
  // non-empty, which the binary search in Localizar relies on.
  if (!lote || lote->Linhas() == 0) return;
  // The running total before the block is added is the global number of the block's first row.
  inicios_.push_back(linhas_);
  linhas_ += lote->Linhas();
  lotes_.push_back(std::move(lote));
}

std::pair<const LoteLinhas*, qsizetype> ResultadoQuery::Localizar(qsizetype linha) const {
  std::size_t i = ultimo_;
  // The cached block is reused when linha falls inside it. Otherwise upper_bound finds the first
  // block starting after linha, and the block before it holds the row. For example, with starts 0,
  // 100 and 250, row 120 gives index 2 minus 1, so block 1 at local row 20.
  if (i >= lotes_.size() || linha < inicios_[i] || linha >= inicios_[i] + lotes_[i]->Linhas()) {
    i = static_cast<std::size_t>(std::upper_bound(inicios_.begin(), inicios_.end(), linha) -
                                 inicios_.begin()) -
        1;
    ultimo_ = i;
  }
  return {lotes_[i].get(), linha - inicios_[i]};
}

qsizetype ResultadoQuery::BytesDados() const {
  qsizetype total = 0;
  // Sums the used bytes of each block, without spare capacity.
  for (const LotePartilhado& l : lotes_) total += l->BytesDados();
  return total;
}

qsizetype ResultadoQuery::BytesReservados() const {
  // Counts this object, the spare capacity of both vectors and each block's own allocation. A
  // block shared by several copies is counted in each of them.
  qsizetype total = static_cast<qsizetype>(sizeof(*this) + lotes_.capacity() * sizeof(LotePartilhado) +
                                           inicios_.capacity() * sizeof(qsizetype));
  for (const LotePartilhado& l : lotes_) total += l->BytesReservados();
  return total;
}

}  // namespace tabrivo
