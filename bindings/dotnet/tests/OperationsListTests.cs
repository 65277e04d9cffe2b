// Logic offers exactly the operations that the library lists for .NET, each of
// its overloads (by value, by ref) with the list's parameters in order.
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Xml;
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

        [Test]
        public void EachOverloadIsDocumented()
        {
            // The by-value forms take their summaries from the list (an <include> that names no operation
            // gives nothing, silently), the by-ref forms inherit theirs.
            var doc = new XmlDocument();
            doc.Load(Path.Combine(Path.GetDirectoryName(typeof(Logic).Assembly.Location), "ZelkLib.xml"));
            var members = doc.SelectNodes("/doc/members/member[starts-with(@name, 'M:ZelkLib.Logic.')]")
                .Cast<XmlElement>().ToList();
            var summarized = new HashSet<string>(members
                .Where(m => m.SelectSingleNode("summary[normalize-space()]") != null)
                .Select(m => m.GetAttribute("name")));
            // An inherited summary names its member by its documentation id, so that a reader of the XML finds it.
            var documented = members
                .Where(m => summarized.Contains(m.GetAttribute("name")) ||
                            summarized.Contains(((XmlElement)m.SelectSingleNode("inheritdoc"))?.GetAttribute("cref") ?? ""))
                .Select(m => m.GetAttribute("name").Substring("M:ZelkLib.Logic.".Length).Split('(')[0])
                .ToList();
            foreach (var overloads in Operations().GroupBy(m => m.Name))
            {
                Assert.AreEqual(overloads.Count(), documented.Count(n => n == overloads.Key), overloads.Key);
            }
        }
    }
}
