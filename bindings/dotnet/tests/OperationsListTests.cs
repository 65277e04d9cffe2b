// Logic offers exactly the operations that the library lists for .NET, each of
// its overloads (by value, by ref) with the list's parameters in order.
using System.Linq;
using System.Reflection;
using NUnit.Framework;
using ZelkLib;

namespace ZelkLib.Tests
{
    [TestFixture]
    public class OperationsListTests
    {
        private static MethodInfo[] Operations()
        {
            // Dispose is Logic's life cycle, not an operation.
            return typeof(Logic)
                .GetMethods(BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static | BindingFlags.DeclaredOnly)
                .Where(m => m.Name != "Dispose")
                .ToArray();
        }

        [Test]
        public void LogicOffersExactlyTheListedOperations()
        {
            var offered = Operations().Select(m => m.Name).Distinct().OrderBy(n => n).ToArray();
            var listed = ListedOperations.Parameters.Keys.OrderBy(n => n).ToArray();
            Assert.AreEqual(listed, offered);
        }

        [Test]
        public void EachOverloadTakesTheListedParameters()
        {
            foreach (MethodInfo method in Operations())
            {
                string[] taken = method.GetParameters().Select(p => p.Name).ToArray();
                Assert.AreEqual(ListedOperations.Parameters[method.Name], taken, method.ToString());
            }
        }
    }
}
