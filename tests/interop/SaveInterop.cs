// Save-file interop tool: converts between the save file's JSON form and the
// binary stream the runtime's own BinaryFormatter writes for the same classes.
//
//   mono Blocktide.Game.exe write IN.json OUT.dat   JSON -> BinaryFormatter stream
//   mono Blocktide.Game.exe read  IN.dat  OUT.json  BinaryFormatter stream -> JSON
//
// Lists and the dictionary are filled with Add in JSON order, so their
// capacity, version and hash size follow the runtime's own growth rules.
// Exit code 0 on success; 1 with a message on standard error otherwise.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
class PlayerData
{
    public List<WorldState> worldStatesList;
    public int Coins;
    public int activeWorldsCount;
    public string activeCharacter;
    public List<string> weapons;
    public List<string> characters;
    public Dictionary<string, int> upgrades;
}

[Serializable]
class WorldState
{
    public int[] scores;
    public int worldNum;
}

static class Json
{
    // Parsed values: Dictionary order is kept with a List of pairs.
    public sealed class Obj { public List<KeyValuePair<string, object>> Members = new List<KeyValuePair<string, object>>(); }

    public static object Parse(string text)
    {
        int pos = 0;
        object value = ParseValue(text, ref pos);
        SkipSpace(text, ref pos);
        if (pos != text.Length) throw new FormatException("trailing characters at " + pos);
        return value;
    }

    static void SkipSpace(string s, ref int p)
    {
        while (p < s.Length && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) p++;
    }

    static object ParseValue(string s, ref int p)
    {
        SkipSpace(s, ref p);
        if (p >= s.Length) throw new FormatException("unexpected end");
        char c = s[p];
        if (c == '{')
        {
            var obj = new Obj();
            p++;
            SkipSpace(s, ref p);
            if (p < s.Length && s[p] == '}') { p++; return obj; }
            while (true)
            {
                SkipSpace(s, ref p);
                string key = ParseString(s, ref p);
                SkipSpace(s, ref p);
                Expect(s, ref p, ':');
                obj.Members.Add(new KeyValuePair<string, object>(key, ParseValue(s, ref p)));
                SkipSpace(s, ref p);
                if (p < s.Length && s[p] == ',') { p++; continue; }
                Expect(s, ref p, '}');
                return obj;
            }
        }
        if (c == '[')
        {
            var list = new List<object>();
            p++;
            SkipSpace(s, ref p);
            if (p < s.Length && s[p] == ']') { p++; return list; }
            while (true)
            {
                list.Add(ParseValue(s, ref p));
                SkipSpace(s, ref p);
                if (p < s.Length && s[p] == ',') { p++; continue; }
                Expect(s, ref p, ']');
                return list;
            }
        }
        if (c == '"') return ParseString(s, ref p);
        int start = p;
        while (p < s.Length && (s[p] == '-' || char.IsDigit(s[p]))) p++;
        if (p == start) throw new FormatException("unexpected character at " + p);
        return long.Parse(s.Substring(start, p - start), CultureInfo.InvariantCulture);
    }

    static void Expect(string s, ref int p, char c)
    {
        if (p >= s.Length || s[p] != c) throw new FormatException("expected '" + c + "' at " + p);
        p++;
    }

    static string ParseString(string s, ref int p)
    {
        Expect(s, ref p, '"');
        var sb = new StringBuilder();
        while (true)
        {
            if (p >= s.Length) throw new FormatException("unterminated string");
            char c = s[p++];
            if (c == '"') return sb.ToString();
            if (c != '\\') { sb.Append(c); continue; }
            if (p >= s.Length) throw new FormatException("unterminated escape");
            char e = s[p++];
            switch (e)
            {
                case '"': sb.Append('"'); break;
                case '\\': sb.Append('\\'); break;
                case '/': sb.Append('/'); break;
                case 'b': sb.Append('\b'); break;
                case 'f': sb.Append('\f'); break;
                case 'n': sb.Append('\n'); break;
                case 'r': sb.Append('\r'); break;
                case 't': sb.Append('\t'); break;
                case 'u':
                    sb.Append((char)int.Parse(s.Substring(p, 4), NumberStyles.HexNumber, CultureInfo.InvariantCulture));
                    p += 4;
                    break;
                default: throw new FormatException("bad escape");
            }
        }
    }

    public static string Quote(string s)
    {
        if (s == null) return "null";
        var sb = new StringBuilder("\"");
        foreach (char c in s)
        {
            if (c == '"') sb.Append("\\\"");
            else if (c == '\\') sb.Append("\\\\");
            else if (c < 0x20) sb.AppendFormat(CultureInfo.InvariantCulture, "\\u{0:x4}", (int)c);
            else sb.Append(c);
        }
        return sb.Append('"').ToString();
    }
}

static class SaveInterop
{
    static object Member(Json.Obj obj, string name)
    {
        foreach (var kv in obj.Members)
            if (kv.Key == name) return kv.Value;
        throw new FormatException("missing member " + name);
    }

    static int Int(object v) { return checked((int)(long)v); }

    static PlayerData FromJson(Json.Obj root)
    {
        var data = new PlayerData();
        data.worldStatesList = new List<WorldState>();
        foreach (object w in (List<object>)Member(root, "worldStatesList"))
        {
            var wo = (Json.Obj)w;
            var ws = new WorldState();
            var scores = (List<object>)Member(wo, "scores");
            ws.scores = new int[scores.Count];
            for (int i = 0; i < scores.Count; i++) ws.scores[i] = Int(scores[i]);
            ws.worldNum = Int(Member(wo, "worldNum"));
            data.worldStatesList.Add(ws);
        }
        data.Coins = Int(Member(root, "Coins"));
        data.activeWorldsCount = Int(Member(root, "activeWorldsCount"));
        data.activeCharacter = (string)Member(root, "activeCharacter");
        data.weapons = new List<string>();
        foreach (object s in (List<object>)Member(root, "weapons")) data.weapons.Add((string)s);
        data.characters = new List<string>();
        foreach (object s in (List<object>)Member(root, "characters")) data.characters.Add((string)s);
        data.upgrades = new Dictionary<string, int>();
        foreach (var kv in ((Json.Obj)Member(root, "upgrades")).Members) data.upgrades.Add(kv.Key, Int(kv.Value));
        return data;
    }

    static string StringList(List<string> list)
    {
        if (list == null) return "null";
        var parts = new List<string>();
        foreach (string s in list) parts.Add(Json.Quote(s));
        return "[" + string.Join(", ", parts) + "]";
    }

    static string ToJson(PlayerData data)
    {
        var sb = new StringBuilder("{\"worldStatesList\": [");
        for (int i = 0; i < data.worldStatesList.Count; i++)
        {
            WorldState ws = data.worldStatesList[i];
            if (i > 0) sb.Append(", ");
            var scores = new List<string>();
            foreach (int s in ws.scores) scores.Add(s.ToString(CultureInfo.InvariantCulture));
            sb.Append("{\"scores\": [").Append(string.Join(", ", scores)).Append("], \"worldNum\": ")
              .Append(ws.worldNum.ToString(CultureInfo.InvariantCulture)).Append('}');
        }
        sb.Append("], \"Coins\": ").Append(data.Coins.ToString(CultureInfo.InvariantCulture));
        sb.Append(", \"activeWorldsCount\": ").Append(data.activeWorldsCount.ToString(CultureInfo.InvariantCulture));
        sb.Append(", \"activeCharacter\": ").Append(Json.Quote(data.activeCharacter));
        sb.Append(", \"weapons\": ").Append(StringList(data.weapons));
        sb.Append(", \"characters\": ").Append(StringList(data.characters));
        sb.Append(", \"upgrades\": {");
        bool first = true;
        foreach (var kv in data.upgrades)
        {
            if (!first) sb.Append(", ");
            first = false;
            sb.Append(Json.Quote(kv.Key)).Append(": ").Append(kv.Value.ToString(CultureInfo.InvariantCulture));
        }
        sb.Append("}, \"capacities\": {\"worldStatesList\": ").Append(data.worldStatesList.Capacity)
          .Append(", \"weapons\": ").Append(data.weapons.Capacity)
          .Append(", \"characters\": ").Append(data.characters.Capacity).Append("}}");
        return sb.ToString();
    }

    static int Main(string[] args)
    {
        try
        {
            if (args.Length != 3) throw new ArgumentException("usage: write IN.json OUT.dat | read IN.dat OUT.json");
            var utf8 = new UTF8Encoding(false);
            var formatter = new BinaryFormatter();
            if (args[0] == "write")
            {
                var root = (Json.Obj)Json.Parse(File.ReadAllText(args[1], utf8));
                using (var file = File.Create(args[2])) formatter.Serialize(file, FromJson(root));
            }
            else if (args[0] == "read")
            {
                PlayerData data;
                using (var file = File.OpenRead(args[1])) data = (PlayerData)formatter.Deserialize(file);
                File.WriteAllText(args[2], ToJson(data) + "\n", utf8);
            }
            else
            {
                throw new ArgumentException("unknown command " + args[0]);
            }
            return 0;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("error: " + e);
            return 1;
        }
    }
}
