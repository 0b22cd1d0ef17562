#include <cstdio>
#include <thread>

// Two threads write one plain int without a lock.
int main()
{
    int counter = 0;
    std::thread other([&counter] {
        for (int i = 0; i < 1000; ++i)
            ++counter;
    });
    for (int i = 0; i < 1000; ++i)
        ++counter;
    other.join();
    std::printf("%d\n", counter);
    return 0;
}
