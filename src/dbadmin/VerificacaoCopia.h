#pragma once

#include <QString>

namespace tabrivo {

// What a restore checks before it creates anything: the file exists and can be read; it
// begins like a dump of mariadb-dump or mysqldump ("-- MariaDB dump" or "-- MySQL dump"
// among its first lines); and no line of it switches to or creates a database other than
// basedados ("USE", "\u", "CREATE DATABASE", "CREATE SCHEMA" at the start of a line): a
// dump made with --databases of another name would load into that other database.
// Raises ErroTabrivo saying what is wrong.
void VerificarFicheiroCopia(const QString& ficheiro, const QString& basedados);

}  // namespace tabrivo
