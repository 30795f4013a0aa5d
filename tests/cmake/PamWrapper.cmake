# Real PAM through pam_wrapper, never the system's /etc/pam.d: a private service folder generated here holds
# the "quorvel" service (pam_faildelay, then pam_matrix for auth and account) and an "other" service that
# denies everything. pam_matrix reads the passwords from the file named by PAM_MATRIX_PASSWD, which each test
# writes for the account it runs as and points to itself (tests run in parallel and some need other entries).
find_package(pam_wrapper CONFIG REQUIRED) # PAM_WRAPPER_LIBRARY, PAM_WRAPPER_MODULE_DIR
set(QUORVEL_PAM_MODULE_DIRS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/security /lib/${CMAKE_LIBRARY_ARCHITECTURE}/security
    /usr/lib/security /lib/security)
find_file(PAM_DENY_MODULE pam_deny.so PATHS ${QUORVEL_PAM_MODULE_DIRS} NO_DEFAULT_PATH REQUIRED)
find_file(PAM_FAILDELAY_MODULE pam_faildelay.so PATHS ${QUORVEL_PAM_MODULE_DIRS} NO_DEFAULT_PATH REQUIRED)

set(pam_matrix ${PAM_WRAPPER_MODULE_DIR}/pam_matrix.so)
set(service_dir ${PROJECT_BINARY_DIR}/tests/pam-services)
file(WRITE ${service_dir}/quorvel
    "# A failure waits about a second, so that a cancel can be seen to reply before PAM has finished.\n"
    "auth     optional ${PAM_FAILDELAY_MODULE} delay=1000000\n"
    "auth     required ${pam_matrix}\n"
    "account  required ${pam_matrix}\n")
file(WRITE ${service_dir}/other
    "auth     required ${PAM_DENY_MODULE}\n"
    "account  required ${PAM_DENY_MODULE}\n"
    "password required ${PAM_DENY_MODULE}\n"
    "session  required ${PAM_DENY_MODULE}\n")

# A "quorvel" service whose stack goes on after the password, in a module that keeps running until the
# gate file exists: a quit during the prompt must not wait for it.
find_file(PAM_EXEC_MODULE pam_exec.so PATHS ${QUORVEL_PAM_MODULE_DIRS} NO_DEFAULT_PATH REQUIRED)
set(slow_service_dir ${PROJECT_BINARY_DIR}/tests/pam-services-slow)
set(QUORVEL_PAM_SLOW_GATE ${PROJECT_BINARY_DIR}/tests/pam-slow-module-gate)
file(WRITE ${slow_service_dir}/quorvel
    "auth     required ${pam_matrix}\n"
    "auth     optional ${PAM_EXEC_MODULE} /bin/sh ${PROJECT_SOURCE_DIR}/tests/app/shell/wait-for-gate.sh ${QUORVEL_PAM_SLOW_GATE}\n"
    "account  required ${pam_matrix}\n")
file(COPY ${service_dir}/other DESTINATION ${slow_service_dir})

set(QUORVEL_PAM_TEST_ENVIRONMENT
        "LD_PRELOAD=${PAM_WRAPPER_LIBRARY}"
        "PAM_WRAPPER=1"
        "PAM_WRAPPER_SERVICE_DIR=${service_dir}"
        # pam_wrapper loads libpam with RTLD_DEEPBIND, which the sanitizer runtimes refuse. Debian 12's
        # pam_wrapper 1.1.4 reads the switch under the name of uid_wrapper's; later versions under their own.
        "PAM_WRAPPER_DISABLE_DEEPBIND=1"
        "UID_WRAPPER_DISABLE_DEEPBIND=1"
        # The preloaded wrapper comes before the AddressSanitizer runtime in the library list.
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0")
# pam_wrapper picks its working folder /tmp/pam.<letter> by a look and then a mkdir, so two processes that start
# together can take the same folder, and one then runs without its services. Tests that preload it take turns.
set(QUORVEL_PAM_RESOURCE_LOCK pam_wrapper)
list(TRANSFORM QUORVEL_PAM_TEST_ENVIRONMENT REPLACE "^PAM_WRAPPER_SERVICE_DIR=.*" "PAM_WRAPPER_SERVICE_DIR=${slow_service_dir}"
    OUTPUT_VARIABLE QUORVEL_PAM_SLOW_TEST_ENVIRONMENT)
