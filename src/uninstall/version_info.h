/* Identity of qvuninstall, shared by the program and its Windows resource
   script; the resource compiler only understands the preprocessor, hence
   macros. UTF-8. */
#ifndef QV_UNINSTALL_VERSION_INFO_H
#define QV_UNINSTALL_VERSION_INFO_H

#define QV_UNINSTALL_FILE_DESCRIPTION "Outil de mise à jour produit"
#define QV_UNINSTALL_PRODUCT_NAME "Quorvel Vadi"
#define QV_UNINSTALL_COMPANY_NAME "Morlune"
#define QV_UNINSTALL_VERSION_TEXT "5.0.0.0"
#define QV_UNINSTALL_VERSION_NUMBERS 5, 0, 0, 0
#define QV_UNINSTALL_INTERNAL_NAME "qvuninstall"
#define QV_UNINSTALL_ORIGINAL_FILENAME "qvuninstall.exe"

#endif
