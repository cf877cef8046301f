SET TERM ^ ;
CREATE PROCEDURE P AS BEGIN
  /* a ; inside */ SELECT 'a;b', "x""y" FROM T; -- ; comment
END^
SET TERM ; ^


INSERT INTO T VALUES (1);

