// An installed program for the updater's tests: it does nothing, but carries a build version
// as OrvaKimlik does, which the updater reads to know what is installed.
int main()
{
    return 0;
}
