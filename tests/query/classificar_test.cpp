/*
 * Checks that ClassificarQuery sorts statement texts into Registos or Comando, pairing each text
 * in the table with the kind it must get and checking each in turn. The cases pin the rules: the
 * text must begin with select, show, explain or describe, in any letter case. Only plain spaces
 * and line breaks may come before it, and breaks are dropped outright, so "sel\nect" still counts.
 * A tab, parenthesis, comment, desc, with, a non-breaking space or an empty text each make it a
 * command.
 */
#include <gtest/gtest.h>

#include "query/MotorQuery.h"

namespace tabrivo {
namespace {

TEST(ClassificarQuery, RegistosOuComando) {
  const struct {
    const char* sql;
    TipoQuery tipo;
  } casos[] = {
      {"select * from clientes", TipoQuery::Registos},
      {"SELECT 1", TipoQuery::Registos},
      {"SeLeCt 1", TipoQuery::Registos},
      {"show tables", TipoQuery::Registos},
      {"Show Columns From agenda", TipoQuery::Registos},
      {"explain select 1", TipoQuery::Registos},
      {"EXPLAIN select 1", TipoQuery::Registos},
      {"describe agenda", TipoQuery::Registos},
      {"Describe agenda", TipoQuery::Registos},
      {"   select 1   ", TipoQuery::Registos},
      {"select\n*\nfrom clientes", TipoQuery::Registos},
      {"\r\nselect 1", TipoQuery::Registos},
      {"\nselect 1", TipoQuery::Registos},  // the editor's line ends
      {"\rselect 1", TipoQuery::Registos},
      {"  \n  select 1", TipoQuery::Registos},  // blanks on both sides of the line break
      {"sel\nect 1", TipoQuery::Registos},      // breaks are removed, not turned into blanks
      {"\tselect 1", TipoQuery::Comando},
      {"(select 1)", TipoQuery::Comando},
      {"/* lista */ select 1", TipoQuery::Comando},
      {"-- lista\nselect 1", TipoQuery::Comando},
      {"desc agenda", TipoQuery::Comando},
      {"with t as (select 1) select * from t", TipoQuery::Comando},
      {"update clientes set nome = 'x'", TipoQuery::Comando},
      {"delete from clientes", TipoQuery::Comando},
      {"set @a = 1", TipoQuery::Comando},
      {"", TipoQuery::Comando},
      {"\u00a0select 1", TipoQuery::Comando},  // only plain spaces are trimmed
  };
  for (const auto& c : casos) {
    // SCOPED_TRACE puts the failing statement into the failure message, since every case shares
    // one EXPECT.
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ClassificarQuery(QString::fromUtf8(c.sql)), c.tipo);
  }
}

}  // namespace
}  // namespace tabrivo
